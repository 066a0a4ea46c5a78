// SPDX-License-Identifier: GPL-3.0-or-later
// The session against a virtual indicator: what it holds after each report, the order of what
// it tells, and its guard around every report's handling.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "WaitUntil.h"
#include "device/protocol/Reports.h"
#include "device/virtual/VirtualHid.h"
#include "session/core/Session.h"

namespace kl::session {
namespace {

using kl::testing::WaitUntil;

// Each test calls start first; it plugs the indicator into a virtual controller, hands the
// controller to a new Session and records the session's signals in log_ in the order they arrive.
class SessionTest : public ::testing::Test {
 protected:
  void start() {
    auto controller = std::make_unique<hid::VirtualHidController>();
    // The raw pointer is taken before the move; the session then owns the controller, so
    // controller_ is only usable while session_ lives.
    controller_ = controller.get();
    controller_->plug(indicator_);
    session_ = std::make_unique<Session>(std::move(controller));
    // These connections are made after the session exists, yet the first test expects "changing"
    // in log_, so that signal only reaches log_ after this point.
    QObject::connect(session_.get(), &Session::deviceChanging,
                     [this] { log_.push_back("changing"); });
    QObject::connect(session_.get(), &Session::connectionChanged,
                     [this](bool up) { log_.push_back(up ? "up" : "down"); });
    QObject::connect(session_.get(), &Session::configurationChanged,
                     [this](const device::DeviceConfig&) { log_.push_back("config"); });
    // An ASSERT here only leaves start, so the calling test goes on even when no configuration
    // arrived.
    ASSERT_TRUE(WaitUntil([&] { return session_->configuration().has_value(); }));
  }
  // Returns once the handled-report count has grown past its value before the injection, so every
  // check after send sees that report's effect.
  void send(const std::vector<std::uint8_t>& report) {
    const std::uint64_t before = session_->reportsHandled();
    indicator_->injectReport(1, report);
    ASSERT_TRUE(WaitUntil([&] { return session_->reportsHandled() > before; }));
  }

  // Made with a rate of 0 where the plug tests pass reports per second, so the measurements these
  // tests check are the ones send injects.
  std::shared_ptr<hid::VirtualHidDevice> indicator_ = hid::VirtualHidDevice::Indicator(0);
  hid::VirtualHidController* controller_ = nullptr;
  std::unique_ptr<Session> session_;
  std::vector<std::string> log_;
};

TEST_F(SessionTest, ConnectsAndHoldsTheConfigurationAndTheLatestMeasurement) {
  start();
  EXPECT_TRUE(session_->isConnected());
  EXPECT_EQ(log_, (std::vector<std::string>{"changing", "up", "config"}));
  // The link counts as active only from the first measurement on.
  EXPECT_FALSE(session_->linkActive());  // no measurement yet

  const auto before = std::chrono::system_clock::now();
  send(device::EncodeMeasurementReport({0x05, {7.0f, 1.0f, 9.0f, 70.0f, 12u}}));
  EXPECT_TRUE(session_->linkActive());
  EXPECT_EQ(session_->io(), 0x05);
  EXPECT_EQ(session_->sample().Value, 7.0f);
  EXPECT_EQ(session_->sample().RawValue, 70.0f);
  // The time the report was read, not the time it was handled.
  EXPECT_GE(session_->readAt(), before - std::chrono::seconds(1));
  EXPECT_LE(session_->readAt(), std::chrono::system_clock::now());
}

TEST_F(SessionTest, DecimalPlacesFollowTheIndicatorWithinItsList) {
  start();
  device::DeviceConfig config = *session_->configuration();
  for (const auto& [reported, expected] :
       std::vector<std::pair<int, int>>{{2, 2}, {0, 0}, {4, 4}, {5, 4}, {-1, 4}, {1, 1}}) {
    config.DecimalPlaces = static_cast<std::int8_t>(reported);
    send(device::EncodeConfigReport(config));
    EXPECT_EQ(session_->decimalPlaces(), expected) << reported;
    EXPECT_EQ(session_->configuration()->DecimalPlaces, reported);  // the report as it came
  }
  session_->setDecimalSeparator(",");
  // The last report set 1 place, so -2.5 prints with one decimal; an explicit count of 3 overrides
  // it.
  EXPECT_EQ(session_->formatValue(-2.5), "-2,5");
  EXPECT_EQ(session_->formatValue(3.0, 3), "3,000");
  // An empty separator is not kept: it falls back to ".".
  session_->setDecimalSeparator("");
  EXPECT_EQ(session_->decimalSeparator(), ".");
}

TEST_F(SessionTest, UnplugEndsTheConnectionAndForgetsTheConfiguration) {
  start();
  send(device::EncodeMeasurementReport({0, {}}));
  // Cleared so that only what the unplug tells is compared.
  log_.clear();
  controller_->unplug(indicator_);
  ASSERT_TRUE(WaitUntil([&] { return !session_->isConnected() && !log_.empty(); }));
  EXPECT_EQ(log_, (std::vector<std::string>{"changing", "down"}));
  EXPECT_FALSE(session_->configuration().has_value());
  EXPECT_FALSE(session_->linkActive());
}

TEST_F(SessionTest, TheGuardHoldsAnExceptionOfAHandlerAndTheNextReportsAreHandled) {
  start();
  std::vector<std::string> caught;
  // The guard wraps every report's handling; this one records the message of any std::exception it
  // catches.
  session_->setGuard([&](const std::function<void()>& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      caught.emplace_back(e.what());
    }
  });
  int seen = 0;
  QObject::connect(session_.get(), &Session::measurementChanged, [&](const device::Measurement&) {
    // Only the first measurement throws; the second must still reach the handler and update the
    // sample.
    if (++seen == 1) throw std::runtime_error("first");
  });
  send(device::EncodeMeasurementReport({0, {1.0f, 0, 0, 0, 0}}));
  send(device::EncodeMeasurementReport({0, {2.0f, 0, 0, 0, 0}}));
  EXPECT_EQ(caught, std::vector<std::string>{"first"});
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(session_->sample().Value, 2.0f);
}

}  // namespace
}  // namespace kl::session
