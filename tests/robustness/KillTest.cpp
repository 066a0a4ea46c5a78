// SPDX-License-Identifier: GPL-3.0-or-later
// The real program recording its demo indicator at "100 / s." is killed with SIGKILL after
// about three seconds: every record it had taken is in the file, whole and numbered without a
// gap, since each record is handed to the operating system as it is appended.

#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "RobustnessSupport.h"

namespace kl::robustness {
namespace {

constexpr int kWantedRecords = 300;  // three seconds at 100 a second
constexpr int kStartTimeoutMs = 60000;

std::int64_t LineCount(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return f.readAll().count('\n');
}

TEST(Kill, NoRecordedLineIsLostOnSigkill) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A portable copy: config.ini beside the executable is the one it reads.
  const QString exe = dir.filePath("kl709r-pc");
  ASSERT_TRUE(QFile::copy(KL_APP_BINARY, exe));
  const QString log = dir.filePath("log.csv");
  {
    QFile config(dir.filePath("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Options]\r\nCheckbox_DataAcquistion=1\r\nDataAcquistionSpeed=0\r\nFileName=" +
                 QFile::encodeName(log) + "\r\n");
  }

  QProcess app;
  app.setProgram(exe);
  app.setArguments({"--demo"});
  app.setWorkingDirectory(dir.path());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start();
  ASSERT_TRUE(app.waitForStarted());

  QElapsedTimer waited;
  waited.start();
  while (LineCount(log) < kWantedRecords && waited.elapsed() < kStartTimeoutMs) {
    if (app.waitForFinished(20)) break;  // also keeps the process state current
  }
  ASSERT_EQ(app.state(), QProcess::Running) << app.readAll().toStdString();
  ASSERT_EQ(::kill(pid_t(app.processId()), SIGKILL), 0);
  ASSERT_TRUE(app.waitForFinished());
  EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);

  const auto records = ParseLogFile(log.toStdString());
  ASSERT_GE(records.size(), 150u);
  for (std::size_t k = 0; k < records.size(); ++k) {
    ASSERT_EQ(records[k].number, std::int64_t(k + 1)) << "a gap before record " << k + 1;
  }
  std::cout << "[ figures  ] killed after " << records.size() << " records, none lost\n";
}

}  // namespace
}  // namespace kl::robustness
