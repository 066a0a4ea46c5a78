// SPDX-License-Identifier: GPL-3.0-or-later
// The program asked to end by a signal ends as when its window is closed: settings written,
// log file closed, exit code 0. A signal ignored when it was started stays ignored, and no
// write ever ends it with SIGPIPE.

#include <unistd.h>

#include <cstring>

#include "ProgramProcess.h"

namespace kl::robustness {
namespace {

// Recording at "100 / s." shows that the window runs; the other keys are left to the close.
const QByteArray kRecordingConfig =
    "[Options]\r\nCheckbox_DataAcquistion=1\r\nDataAcquistionSpeed=0\r\nFileName=log.csv\r\n";

class EndSignal : public testing::TestWithParam<int> {};

TEST_P(EndSignal, ClosesTheWindowWritesTheSettingsAndExitsWithZero) {
  PortableCopy copy(kRecordingConfig);
  ASSERT_TRUE(copy.valid());
  QProcess app;
  app.setProcessChannelMode(QProcess::MergedChannels);
  copy.start(app, {"--demo"});
  ASSERT_TRUE(copy.waitForLines(app, "log.csv", 20)) << app.readAll().toStdString();

  ASSERT_EQ(::kill(pid_t(app.processId()), GetParam()), 0);
  ASSERT_TRUE(app.waitForFinished(30000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAll().toStdString();
  EXPECT_EQ(app.exitCode(), 0);
  const QByteArray config = copy.read("config.ini");
  EXPECT_TRUE(config.contains("Checkbox_DataAcquistion=1\r\n")) << config.toStdString();
  EXPECT_TRUE(config.contains("DIN1trigger=0\r\n")) << config.toStdString();  // nine keys
  EXPECT_TRUE(config.contains("FileName=log.csv\r\n"));
  EXPECT_TRUE(copy.read("log.csv").endsWith("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(, EndSignal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& testCase) {
                           return std::string(sigabbrev_np(testCase.param));
                         });

TEST(IgnoredEndSignal, HangupIgnoredAtStartStaysIgnored) {
  PortableCopy copy(kRecordingConfig);
  ASSERT_TRUE(copy.valid());
  QProcess app;
  app.setProcessChannelMode(QProcess::MergedChannels);
  copy.start(app, {"--demo"}, {}, [] { ::signal(SIGHUP, SIG_IGN); });  // as nohup does
  ASSERT_TRUE(copy.waitForLines(app, "log.csv", 20)) << app.readAll().toStdString();
  ASSERT_EQ(::kill(pid_t(app.processId()), SIGHUP), 0);
  // Still recording after the hangup: the log keeps growing.
  const auto seen = copy.read("log.csv").count('\n');
  EXPECT_TRUE(copy.waitForLines(app, "log.csv", int(seen) + 50));
  ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
  ASSERT_TRUE(app.waitForFinished(30000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(app.exitCode(), 0);
}

// Standard output is a pipe whose reader has gone before anything was written.
TEST(BrokenPipe, WritingToAPipeWithoutReaderDoesNotEndTheProgram) {
  PortableCopy copy("");
  ASSERT_TRUE(copy.valid());
  QProcess app;
  copy.start(app, {"--help"}, {}, [] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(99);
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
  });
  ASSERT_TRUE(app.waitForFinished(30000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
}

}  // namespace
}  // namespace kl::robustness
