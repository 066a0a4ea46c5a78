// SPDX-License-Identifier: GPL-3.0-or-later
// Started without a usable display, the program prints one line saying so and how to run it
// instead, and ends with exit code 1: no abort, no core dump.

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kl::robustness {
namespace {

struct Case {
  const char* name;
  QStringList arguments;
  QStringList environment;  // NAME=value, over an environment without any display
  const char* reason;       // what the line says after "kl709r-pc: "
};

// An X display number that no server answers: no socket of that number in /tmp/.X11-unix.
QString UnusedX11Display() {
  for (int n = 4093;; --n) {
    if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
      return QStringLiteral(":%1").arg(n);
    }
  }
}

TEST(NoDisplay, OneLineOnStandardErrorAndExitCodeOne) {
  const QString nobody = UnusedX11Display();
  const Case cases[] = {
      {"nothing set", {"--demo"}, {}, "no display found: neither DISPLAY nor WAYLAND_DISPLAY"},
      {"X11 asked for", {}, {"QT_QPA_PLATFORM=xcb"}, "no display found: DISPLAY is not set"},
      {"nobody at DISPLAY", {"--demo"}, {"DISPLAY=" + nobody}, "no usable display found"},
      {"unknown -platform", {"-platform", "nosuch"}, {}, "no usable display found"},
  };
  for (const Case& c : cases) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    for (const QString& entry : c.environment) {
      env.insert(entry.section('=', 0, 0), entry.section('=', 1));
    }
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(QDir::tempPath());
    app.start(KL_APP_BINARY, c.arguments);
    ASSERT_TRUE(app.waitForFinished(30000)) << c.name;
    const QString err = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.name;
    EXPECT_EQ(app.exitCode(), 1) << c.name;
    EXPECT_EQ(err.count('\n'), 1) << c.name << ": " << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("kl709r-pc: ") + c.reason))
        << c.name << ": " << err.toStdString();
    EXPECT_TRUE(err.contains("xvfb-run kl709r-pc")) << c.name;
    EXPECT_TRUE(app.readAllStandardOutput().isEmpty()) << c.name;
  }
}

}  // namespace
}  // namespace kl::robustness
