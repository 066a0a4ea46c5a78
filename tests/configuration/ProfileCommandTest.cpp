// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's profile operations against the indicator's model, through a link that
// behaves like the program's: it asks for the configuration after every acknowledgement.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "configuration/core/ProfileCommand.h"
#include "device/virtual/VirtualIndicatorModel.h"

namespace kl::profile {
namespace {

using Bytes = std::vector<std::uint8_t>;
using device::VirtualIndicatorModel;

// Each test gets its own fixture, so the folder name and the model are new per test; within a test
// the model keeps its state across runs, while the command object is replaced on every run.
class ProfileCommandTest : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_); }
  // Removing the folder here deletes every profile the test wrote, even after a failed assertion.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the command to its end: the link's first configuration request, then every frame.
  int run(ProfileCommand::Kind kind, const std::string& name, bool answer = true) {
    // The path is the test folder joined with name, so a name with subfolders that do not exist
    // reaches the command as a path it cannot write.
    command_ = std::make_unique<ProfileCommand>(kind, dir_ / name);
    // One time point serves for start and for the simulated timeout, so deadlines are reached by
    // adding to it, never by real waiting.
    const auto now = ProfileCommand::Clock::now();
    command_->start(now);
    // Seeding the first round with a configuration request imitates the link's connect; a command
    // that waits for the configuration before queueing anything would otherwise never receive one.
    std::vector<Bytes> frames{{device::CMD_CONFIG}};  // the link asks on connecting
    // The 50-round cap ends the loop even if the command never finishes; a command that finishes
    // inside start runs no round at all and sends nothing.
    for (int round = 0; round < 50 && !command_->finished(); ++round) {
      for (const Bytes& frame : frames) send(frame, answer);
      frames = command_->takeFrames();
      // With answer false no reply ever arrives, so once nothing is queued the clock is moved 3 s
      // past now to reach the command's deadline.
      if (frames.empty() && !answer) command_->onTime(now + std::chrono::seconds(3));
    }
    return command_->exitCode();
  }
  void send(const Bytes& frame, bool answer) {
    // Frames are recorded before the answer check, so sent_ also holds frames the model never saw.
    sent_.push_back(frame);
    if (!answer) return;
    Bytes report{device::kOutputReportId};
    report.insert(report.end(), frame.begin(), frame.end());
    indicator_.handleOutputReport(report);
    const auto now = ProfileCommand::Clock::now();
    // One report can leave several replies queued, and each acknowledgement below queues another
    // configuration reply, so the loop drains until the model is empty.
    while (indicator_.hasPendingReply()) {
      const Bytes reply = indicator_.takeReply();
      // A reply starting with the configuration command is decoded and passed on as a
      // configuration; any other first byte is taken as an acknowledgement of that command.
      if (reply[0] == device::CMD_CONFIG) {
        command_->onConfiguration(*device::DecodeConfigReport(reply), now);
      } else {
        command_->onAcknowledgement(reply[0], now);
        // This request goes straight to the model and is not recorded in sent_; its reply is
        // handled by this same loop, so the command sees a fresh configuration after every
        // acknowledgement.
        indicator_.handleOutputReport(Bytes{device::kOutputReportId, device::CMD_CONFIG});
      }
    }
  }
  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    // Reads the whole file as raw bytes so tests can look for CRLF line ends.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("kl_profile_cmd_" + std::to_string(std::random_device()()));
  VirtualIndicatorModel indicator_;
  std::unique_ptr<ProfileCommand> command_;
  std::vector<Bytes> sent_;
};

TEST_F(ProfileCommandTest, SaveCompareResetLoadAndVerify) {
  device::DeviceConfig custom = VirtualIndicatorModel::FactorySettings();
  custom.P1 = 0.1f;
  custom.ModbusAddress = 17;
  indicator_.setConfig(custom);
  // The model holds the custom values, so Save has to take them from the configuration it
  // received.
  ASSERT_EQ(run(ProfileCommand::Kind::Save, "p.ini"), 0) << command_->errors();
  EXPECT_NE(read("p.ini").find("\r\nP1=0.1\r\n"), std::string::npos);
  EXPECT_EQ(run(ProfileCommand::Kind::Compare, "p.ini"), 0);
  EXPECT_EQ(command_->output(), "all 15 parameters match\n");

  indicator_.setConfig(VirtualIndicatorModel::FactorySettings());
  // After the reset the model differs in P1 and ADDR, so Compare exits with kExitDifferent and
  // lists each as indicator value, then profile value.
  EXPECT_EQ(run(ProfileCommand::Kind::Compare, "p.ini"), kExitDifferent);
  EXPECT_EQ(command_->output(),
            "parameters that differ (indicator -> profile):\nP1 60 -> 0.1\nADDR 1 -> 17\n");

  sent_.clear();
  EXPECT_EQ(run(ProfileCommand::Kind::Load, "p.ini"), 0) << command_->errors();
  EXPECT_EQ(command_->output(), "written: relay, RS485; all 15 parameters match\n");
  EXPECT_EQ(ValuesOf(indicator_.config()), ValuesOf(custom));
  std::vector<std::uint8_t> codes;
  for (const Bytes& f : sent_) codes.push_back(f[0]);
  // Only the command's own frames appear here: the seeded request, one frame per written group,
  // then its closing request.
  EXPECT_EQ(codes, (std::vector<std::uint8_t>{0x1E, 0x81, 0x83, 0x1E}));
}

TEST_F(ProfileCommandTest, FailuresEndWithExitCodeOneAndWriteNothing) {
  { std::ofstream(dir_ / "bad.ini") << "[KL709R]\r\nP1=x\r\n"; }
  sent_.clear();
  // The profile is refused while reading, so Load finishes inside start and even the seeded
  // request is never sent.
  EXPECT_EQ(run(ProfileCommand::Kind::Load, "bad.ini"), 1);
  EXPECT_NE(command_->errors().find("line 2, key P1: \"x\" is not a number"), std::string::npos)
      << command_->errors();
  EXPECT_TRUE(sent_.empty());  // refused before anything reaches the indicator

  std::string range = ProfileText(ValuesOf(VirtualIndicatorModel::FactorySettings()), "", "", "");
  // Factory text with LED=5 turned into LED=10 parses but lies outside the indicator's range.
  range.replace(range.find("LED=5"), 5, "LED=10");
  std::ofstream(dir_ / "range.ini", std::ios::binary) << range;
  EXPECT_EQ(run(ProfileCommand::Kind::Load, "range.ini"), 1);
  EXPECT_NE(command_->errors().find("key LED: 10 is outside"), std::string::npos);
  EXPECT_NE(command_->errors().find("nothing was written"), std::string::npos);

  EXPECT_EQ(run(ProfileCommand::Kind::Compare, "missing.ini"), 1);
  EXPECT_EQ(run(ProfileCommand::Kind::Save, "no/such/folder.ini"), 1);
  // With answer false Save never receives a configuration and fails once the clock passes its
  // deadline.
  EXPECT_EQ(run(ProfileCommand::Kind::Save, "silent.ini", false), 1);
  EXPECT_EQ(command_->errors(), "the indicator did not send its configuration\n");
}

}  // namespace
}  // namespace kl::profile
