// SPDX-License-Identifier: GPL-3.0-or-later
// The profile write sequence against the indicator's model: which frames go out and in what
// order, and how it stops on a timeout, an unplug, a refusal or a final mismatch.

#include <gtest/gtest.h>

#include "configuration/core/ProfileWriter.h"
#include "device/virtual/VirtualIndicatorModel.h"

namespace kl::profile {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = ProfileWriter::Clock;
using device::VirtualIndicatorModel;

// Writable reference to one parameter's slot, indexed by its enum value.
double& At(Values& v, Parameter p) {
  return v[static_cast<std::size_t>(p)];
}

// The writer talking to the indicator's model; every frame sent is kept.
class Exchange {
 public:
  // The writer takes the model's configuration in the initializer, so it compares the profile
  // against factory settings.
  explicit Exchange(const Values& profile, bool linkAsksAfterAck = false)
      : writer(indicator.config(), profile, linkAsksAfterAck) {}

  // Sends what the writer has queued and answers it, until the writer waits for nothing the
  // model says, or is done. answer: whether the model answers at all.
  void run(bool answer = true) {
    // Up to 20 rounds; the loop stops early when the writer is finished.
    for (int round = 0; round < 20 && !writer.finished(); ++round) {
      const auto frames = writer.takeFrames();
      // No queued frames means the writer waits on a reply or a deadline; run returns and the test
      // drives time itself.
      if (frames.empty()) return;
      for (const Bytes& frame : frames) {
        sent.push_back(frame);
        // With answer false frames are recorded but never delivered, so no replies arrive.
        if (!answer) continue;
        Bytes report{device::kOutputReportId};
        report.insert(report.end(), frame.begin(), frame.end());
        indicator.handleOutputReport(report);
      }
      while (indicator.hasPendingReply()) {
        const Bytes reply = indicator.takeReply();
        // onReply sees each reply before the writer does, so a test can change or unplug the model
        // at a chosen point.
        if (onReply) onReply(reply);
        // Every reply carries the same time point, so no deadline passes during the exchange.
        writer.onReport(reply, now);
        // The window's own handling asks for the configuration after each acknowledgement.
        if (linkAsks && reply[0] != device::CMD_CONFIG && reply[0] != device::CMD_RESET_MINMAX) {
          indicator.handleOutputReport(Bytes{device::kOutputReportId, device::CMD_CONFIG});
        }
      }
    }
  }
  std::vector<std::uint8_t> codes() const {
    std::vector<std::uint8_t> c;
    for (const Bytes& f : sent) c.push_back(f[0]);
    return c;
  }

  // indicator is declared before writer so it exists when the writer reads its configuration.
  VirtualIndicatorModel indicator;
  ProfileWriter writer;
  Clock::time_point now = Clock::now();
  std::vector<Bytes> sent;
  std::function<void(const Bytes&)> onReply;
  bool linkAsks = false;
};

Values Factory() {
  return ValuesOf(VirtualIndicatorModel::FactorySettings());
}

TEST(ProfileWriter, SendsOnlyTheGroupsThatDifferWithTheirExactFrames) {
  Values profile = Factory();
  At(profile, Parameter::P1) = 1.5f;
  At(profile, Parameter::P2) = -2.0f;
  At(profile, Parameter::P3H) = 0.25f;
  At(profile, Parameter::PkMode) = 1;
  At(profile, Parameter::Led) = 9;
  Exchange x(profile);
  x.writer.start(x.now);
  x.run();
  ASSERT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Verified);
  const Bytes relay = {0x81, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00,
                       0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 0x01};
  const Bytes others = {0x84, 0x01, 0x09};
  const Bytes request = {0x1E};
  // A configuration request follows each group frame, and one more request ends the sequence.
  EXPECT_EQ(x.sent, (std::vector<Bytes>{relay, request, others, request, request}));
  EXPECT_EQ(x.writer.groupsWritten(), (std::vector<Group>{Group::Relay, Group::Other}));
  EXPECT_TRUE(x.writer.mismatches().empty());
  EXPECT_EQ(ValuesOf(x.indicator.config()), profile);
}

TEST(ProfileWriter, AllFourGroupsInOrderWhenTheLinkAsksAfterEachAcknowledgement) {
  Values profile = Factory();
  At(profile, Parameter::Address) = 17;
  At(profile, Parameter::PHi) = 1e-7f;
  At(profile, Parameter::Beep) = 0;
  At(profile, Parameter::P3H) = 0.1f;
  Exchange x(profile, true);
  x.linkAsks = true;
  x.writer.start(x.now);
  x.run();
  ASSERT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Verified);
  // The link's requests go straight to the model, so the writer sends all four group frames back
  // to back and only two requests of its own.
  EXPECT_EQ(x.codes(), (std::vector<std::uint8_t>{0x81, 0x82, 0x83, 0x84, 0x1E, 0x1E}));
  EXPECT_EQ(x.writer.groupsWritten(),
            (std::vector<Group>{Group::Relay, Group::Measurement, Group::Rs485, Group::Other}));
}

TEST(ProfileWriter, NothingToWriteOnlyVerifies) {
  Exchange x(Factory());
  x.writer.start(x.now);
  x.run();
  EXPECT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Verified);
  // With nothing different a single request is the whole exchange.
  EXPECT_EQ(x.codes(), std::vector<std::uint8_t>{0x1E});
  EXPECT_TRUE(x.writer.groupsToWrite().empty());
}

TEST(ProfileWriter, NoAnswerTimesOutAfterTwoSecondsAndSendsNothingMore) {
  Values profile = Factory();
  At(profile, Parameter::Address) = 17;
  At(profile, Parameter::Led) = 1;
  Exchange x(profile);
  x.writer.start(x.now);
  x.run(false);
  ASSERT_TRUE(x.writer.deadline());
  // The deadline is two seconds after the time the frame went out.
  EXPECT_EQ(*x.writer.deadline(), x.now + std::chrono::seconds(2));
  // One millisecond before the deadline nothing happens; at exactly the deadline the writer times
  // out.
  x.writer.onTime(x.now + std::chrono::milliseconds(1999));
  EXPECT_FALSE(x.writer.finished());
  x.writer.onTime(x.now + std::chrono::seconds(2));
  EXPECT_EQ(x.writer.outcome(), ProfileWriter::Outcome::TimedOut);
  // Rs485 comes before Other in the writing order, so it is the group that fails.
  EXPECT_EQ(x.writer.failedGroup(), Group::Rs485);
  EXPECT_TRUE(x.writer.groupsWritten().empty());
  // After the timeout nothing is queued and the deadline is cleared.
  EXPECT_TRUE(x.writer.takeFrames().empty());
  EXPECT_EQ(x.codes(), std::vector<std::uint8_t>{0x83});
  EXPECT_FALSE(x.writer.deadline());
  // A late answer changes nothing.
  x.writer.onReport(Bytes{0x83}, x.now);
  EXPECT_TRUE(x.writer.takeFrames().empty());
}

TEST(ProfileWriter, UnplugMidSequenceNamesWhatWasWritten) {
  Values profile = Factory();
  At(profile, Parameter::P1) = 7;
  At(profile, Parameter::Filter) = 9;
  Exchange x(profile);
  // The unplug comes with the measurement group's acknowledgement, before the writer sees it, so
  // Relay counts as written and Measurement as failed.
  x.onReply = [&](const Bytes& reply) {
    if (reply[0] == device::CMD_SAVE_MEASURE) x.writer.onDeviceGone();
  };
  x.writer.start(x.now);
  x.run();
  EXPECT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Unplugged);
  EXPECT_EQ(x.writer.groupsWritten(), std::vector<Group>{Group::Relay});
  EXPECT_EQ(x.writer.failedGroup(), Group::Measurement);
}

TEST(ProfileWriter, AnIndicatorThatKeepsItsOldValueRefusesTheGroup) {
  Values profile = Factory();
  At(profile, Parameter::Led) = 9;
  At(profile, Parameter::P1) = 7;
  Exchange x(profile);
  // The indicator acknowledges the relay group but keeps P1.
  x.onReply = [&](const Bytes& reply) {
    // The model is changed after its acknowledgement was queued, so the configuration read next
    // shows the old P1 and the writer stops there.
    if (reply[0] != device::CMD_SAVE_PK) return;
    device::DeviceConfig c = x.indicator.config();
    c.P1 = 60;
    x.indicator.setConfig(c);
  };
  x.writer.start(x.now);
  x.run();
  EXPECT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Refused);
  EXPECT_EQ(x.writer.failedGroup(), Group::Relay);
  EXPECT_TRUE(x.writer.groupsWritten().empty());
  EXPECT_EQ(x.codes(), (std::vector<std::uint8_t>{0x81, 0x1E}));  // the other group never went
}

TEST(ProfileWriter, AChangeAfterTheWritesShowsInTheFinalComparison) {
  Values profile = Factory();
  At(profile, Parameter::Led) = 9;
  Exchange x(profile);
  int requests = 0;
  x.onReply = [&](const Bytes& reply) {
    // Only the first configuration reply triggers the change; that reply was taken before it and
    // still matches, so only the final comparison sees Address.
    if (reply[0] != device::CMD_CONFIG || ++requests != 1) return;
    device::DeviceConfig c = x.indicator.config();  // someone changes it at the indicator
    c.ModbusAddress = 42;
    x.indicator.setConfig(c);
  };
  x.writer.start(x.now);
  x.run();
  EXPECT_EQ(x.writer.outcome(), ProfileWriter::Outcome::Mismatch);
  EXPECT_EQ(x.writer.mismatches(), std::vector<Parameter>{Parameter::Address});
  EXPECT_EQ(x.writer.groupsWritten(), std::vector<Group>{Group::Other});
}

}  // namespace
}  // namespace kl::profile
