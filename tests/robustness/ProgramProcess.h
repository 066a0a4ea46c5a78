// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built program as a user starts it: a portable copy in a folder of its own (config.ini
// beside the executable is the one it reads and writes), started with --demo headless.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kl::robustness {

class PortableCopy {
 public:
  // Copies the program and writes `config` as its config.ini.
  explicit PortableCopy(const QByteArray& config) {
    valid_ = dir_.isValid() && QFile::copy(KL_APP_BINARY, path("kl709r-pc"));
    QFile file(path("config.ini"));
    valid_ = valid_ && file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
  }
  bool valid() const { return valid_; }
  QString path(const QString& name) const { return dir_.filePath(name); }
  QByteArray read(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Starts the copy with `arguments` in its folder, with `environment` changed by `adjust`.
  // `inChild` runs in the new process before the program (signal actions, descriptors).
  void start(QProcess& app, const QStringList& arguments,
             const std::function<void(QProcessEnvironment&)>& adjust = {},
             const std::function<void()>& inChild = {}) const {
    app.setProgram(path("kl709r-pc"));
    app.setArguments(arguments);
    app.setWorkingDirectory(dir_.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    if (adjust) adjust(env);
    app.setProcessEnvironment(env);
    // The test runner's own signal actions are not the user's: each starts at its default.
    app.setChildProcessModifier([inChild] {
      for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) ::signal(number, SIG_DFL);
      if (inChild) inChild();
    });
    app.start();
  }

  // Waits until `name` holds at least `lines` lines or the program has ended.
  bool waitForLines(QProcess& app, const QString& name, int lines, int timeoutMs = 60000) const {
    QElapsedTimer waited;
    waited.start();
    while (read(name).count('\n') < lines && waited.elapsed() < timeoutMs) {
      if (app.waitForFinished(20)) return false;  // also keeps the process state current
    }
    return app.state() == QProcess::Running && read(name).count('\n') >= lines;
  }

 private:
  QTemporaryDir dir_;
  bool valid_ = false;
};

}  // namespace kl::robustness
