// SPDX-License-Identifier: GPL-3.0-or-later
// Several virtual indicators on one controller: the list, the choice by serial number across
// a re-plug at another node, every indicator in turn (--all), and the production line
// (--provision) with its exact audit lines.

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <regex>

#include "LoggerTestSupport.h"
#include "device/protocol/Commands.h"
#include "device/virtual/DemoController.h"
#include "device/virtual/VirtualHid.h"
#include "logger/core/AllIndicatorsRun.h"
#include "logger/core/IndicatorList.h"
#include "logger/core/ProfileRun.h"
#include "logger/core/Provisioner.h"
#include "logger/core/Recorder.h"

namespace kl::logger {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Kind = profile::ProfileCommand::Kind;
using device::VirtualIndicatorModel;
using hid::VirtualHidDevice;
using test::WaitUntil;

// Virtual indicator `number` of three (DEMO1 ... DEMO3, each with its own settings), at a node.
std::shared_ptr<VirtualHidDevice> Numbered(int number, const std::string& path) {
  auto indicator = hid::DemoIndicator(number, 3);
  indicator->setMeasurementsPerSecond(0);
  indicator->setPath(path);
  return indicator;
}

// An indicator whose answers the test gives (Scripted::serve), so that it can go mid-write.
struct Scripted {
  explicit Scripted(const std::string& serial, const std::string& path) {
    hid::VirtualDeviceOptions options = VirtualHidDevice::Indicator(0)->options();
    options.answersCommands = false;
    options.info.serialNumber = serial;
    options.info.path = path;
    device = std::make_shared<VirtualHidDevice>(options);
  }
  // Answers what was written since the last call; unplugs at the command unplugOn.
  void serve(hid::VirtualHidController& controller) {
    const std::vector<Bytes> written = device->writtenReports();
    for (; served < written.size(); ++served) {
      if (written[served][1] == unplugOn) {
        controller.unplug(device);  // the command never reaches the indicator
        ++served;
        return;
      }
      if (silent) continue;
      model.handleOutputReport(written[served]);
      while (model.hasPendingReply()) device->injectReport(1, model.takeReply());
    }
  }
  std::shared_ptr<VirtualHidDevice> device;
  VirtualIndicatorModel model;
  std::size_t served = 0;
  int unplugOn = -1;
  bool silent = false;
};

class SeveralIndicatorsTest : public ::testing::Test {
 protected:
  std::unique_ptr<hid::VirtualHidController> newController() {
    auto controller = std::make_unique<hid::VirtualHidController>();
    controller_ = controller.get();
    return controller;
  }
  std::string profileFile(const device::DeviceConfig& config) {
    const std::string file = dir_.filePath("profile.ini").toStdString();
    EXPECT_TRUE(profile::WriteProfileFile(
        file,
        profile::ProfileText(profile::ValuesOf(config), "1.01", "2026-03-05T09:05:07+01:00", "")));
    return file;
  }
  // The audit file's lines without their time, which must be ISO 8601 with its offset.
  std::vector<std::string> auditLinesWithoutTime() {
    const std::vector<std::string> lines = test::Lines(test::ReadAll(audit()));
    std::vector<std::string> rest;
    const std::regex time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d;)");
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(std::regex_search(lines[i], time)) << lines[i];
      rest.push_back(lines[i].substr(lines[i].find(';') + 1));
    }
    std::sort(rest.begin(), rest.end());
    return rest;
  }
  QString audit() const { return dir_.filePath("audit.csv"); }

  QTemporaryDir dir_;
  hid::VirtualHidController* controller_ = nullptr;
};

TEST_F(SeveralIndicatorsTest, ListShowsNodeSerialFirmwareAndAccessOfEachIndicator) {
  auto controller = newController();
  controller_->plug(Numbered(1, "/dev/hidraw3"));
  auto noSerial = Numbered(2, "/dev/hidraw4");
  noSerial->setSerialNumber("");
  controller_->plug(noSerial);
  auto locked = Numbered(3, "/dev/hidraw5");
  locked->setOpenable(false);
  controller_->plug(locked);
  Scripted silent("D4", "/dev/hidraw6");  // never answers: its firmware is not known
  controller_->plug(silent.device);
  controller_->plug(VirtualHidDevice::Plain("Keyboard", 0x046D, 0xC31C));  // not listed

  IndicatorList list;
  list.start(std::move(controller));
  ASSERT_TRUE(WaitUntil([&] { return list.done(); }));
  EXPECT_EQ(list.text(),
            "NODE          SERIAL  FIRMWARE  ACCESS\n"
            "/dev/hidraw3  DEMO1   1.01      read-write\n"
            "/dev/hidraw4  (none)  1.01      read-write\n"
            "/dev/hidraw5  DEMO3   ?         cannot be opened\n"
            "/dev/hidraw6  D4      ?         read-write\n");

  // None connected: the header alone.
  IndicatorList none;
  none.start(newController());
  ASSERT_TRUE(WaitUntil([&] { return none.done(); }));
  EXPECT_EQ(none.text(), "NODE  SERIAL  FIRMWARE  ACCESS\n");
}

// The recorder keeps to its indicator when it comes back at another node; the others are
// never opened for it, and one without a serial number is reported.
TEST_F(SeveralIndicatorsTest, SerialNumberFindsTheIndicatorAgainAtAnotherNode) {
  auto first = Numbered(1, "/dev/hidraw3");
  auto chosen = Numbered(2, "/dev/hidraw4");
  auto noSerial = Numbered(3, "/dev/hidraw5");
  noSerial->setSerialNumber("");
  auto controller = newController();
  for (const auto& d : {first, chosen, noSerial}) controller_->plug(d);
  RecorderSettings settings = DefaultSettings(".");
  settings.fileName = dir_.filePath("log.csv").toStdString();
  Recorder recorder(std::move(controller), settings);
  std::vector<std::string> withoutSerial;
  recorder.setDeviceFilter(device::OnlySerialNumber(
      "DEMO2", [&](const hid::HidDeviceInfo& info) { withoutSerial.push_back(info.path); }));
  recorder.start();
  const auto configRequests = [](const std::shared_ptr<VirtualHidDevice>& d) {
    const auto written = d->writtenReports();
    return std::count_if(written.begin(), written.end(),
                         [](const Bytes& r) { return r[1] == device::CMD_CONFIG; });
  };
  ASSERT_TRUE(WaitUntil([&] { return recorder.status().link == LinkState::Connected; }));
  EXPECT_EQ(configRequests(chosen), 1);

  controller_->unplug(chosen);
  ASSERT_TRUE(WaitUntil([&] { return recorder.status().link == LinkState::Waiting; }));
  chosen->setPath("/dev/hidraw9");
  controller_->plug(chosen);
  ASSERT_TRUE(WaitUntil([&] { return recorder.status().link == LinkState::Connected; }));
  EXPECT_EQ(configRequests(chosen), 2);
  EXPECT_EQ(configRequests(first), 0);
  EXPECT_EQ(configRequests(noSerial), 0);
  ASSERT_FALSE(withoutSerial.empty());
  EXPECT_EQ(withoutSerial.front(), "/dev/hidraw5");

  // A profile operation names the serial number it looked for, and the one without.
  ProfileRun run(Kind::Save, dir_.filePath("saved.ini").toStdString());
  run.setSearchTime(std::chrono::milliseconds(300));
  run.setSerialNumber("NOPE");
  auto again = newController();
  again->plug(noSerial);
  run.start(std::move(again));
  ASSERT_TRUE(WaitUntil([&] { return run.done(); }));
  EXPECT_EQ(run.errors(),
            "no indicator found within 300 ms with serial number NOPE; the indicator at "
            "/dev/hidraw5 reports no serial number\n");
}

TEST_F(SeveralIndicatorsTest, AllComparesAndLoadsEveryIndicatorInTurn) {
  device::DeviceConfig wanted;
  {
    auto second = hid::DemoIndicator(2, 3);
    std::lock_guard lock(second->modelMutex());
    wanted = second->model().config();
  }
  const std::string file = profileFile(wanted);
  const auto runAll = [&](Kind kind, const std::function<void(VirtualHidDevice&)>& third) {
    auto controller = newController();
    for (int n = 1; n <= 3; ++n) {
      auto d = Numbered(n, "/dev/hidraw" + std::to_string(n + 2));
      if (n == 3) third(*d);
      controller_->plug(d);
    }
    auto run = std::make_unique<AllIndicatorsRun>(kind, file);
    EXPECT_TRUE(run->checkProfile());
    run->start(std::move(controller));
    EXPECT_TRUE(WaitUntil([&] { return run->done(); }, 15000));
    return run;
  };
  auto compare = runAll(Kind::Compare, [](VirtualHidDevice&) {});
  EXPECT_EQ(compare->exitCode(), profile::kExitDifferent);
  EXPECT_EQ(compare->output(),
            "DEMO1 at /dev/hidraw3: parameters that differ (indicator -> profile): P1 60 -> 55; "
            "P2 80 -> 82; DP 2 -> 3; ADDR 1 -> 2; LED 5 -> 6\n"
            "DEMO2 at /dev/hidraw4: all 15 parameters match\n"
            "DEMO3 at /dev/hidraw5: parameters that differ (indicator -> profile): P1 50 -> 55; "
            "P2 84 -> 82; DP 4 -> 3; ADDR 3 -> 2; LED 7 -> 6\n");

  // The third keeps its thresholds: a failure outweighs the others' success.
  auto load = runAll(Kind::Load, [](VirtualHidDevice& d) {
    std::lock_guard lock(d.modelMutex());
    d.model().setIgnoredCommand(device::CMD_SAVE_PK);
  });
  EXPECT_EQ(load->exitCode(), 1);
  EXPECT_EQ(load->output(),
            "DEMO1 at /dev/hidraw3: written: relay, measurement, RS485, other; all 15 parameters "
            "match\n"
            "DEMO2 at /dev/hidraw4: written: none; all 15 parameters match\n"
            "DEMO3 at /dev/hidraw5: the indicator did not take the values of the relay group; "
            "groups written: none\n");
}

// Three indicators at once: one verified, one that keeps its thresholds, one unplugged while
// its measurement group is written; then one handled is not written again while it stays, and
// is when it comes back.
TEST_F(SeveralIndicatorsTest, ProvisioningWritesEachIndicatorOnceAndAuditsIt) {
  device::DeviceConfig wanted = VirtualIndicatorModel::FactorySettings();
  wanted.P1 = 0.1f;
  wanted.ULo = 4;
  auto good = Numbered(1, "/dev/hidraw3");
  auto keeps = Numbered(2, "/dev/hidraw4");
  {
    std::lock_guard lock(keeps->modelMutex());
    keeps->model().setIgnoredCommand(device::CMD_SAVE_PK);
  }
  Scripted goes("DEMO3", "/dev/hidraw5");
  goes.unplugOn = device::CMD_SAVE_MEASURE;
  auto controller = newController();
  for (const auto& d : {good, keeps, goes.device}) controller_->plug(d);

  Provisioner provisioner(profileFile(wanted), audit().toStdString(), false);
  std::vector<std::string> events;
  provisioner.setEventSink([&](bool warning, const std::string& text) {
    events.push_back((warning ? "warning: " : "") + text);
  });
  ASSERT_TRUE(provisioner.prepare()) << provisioner.errors();
  provisioner.start(std::move(controller));
  const auto handled = [&] { return provisioner.verified() + provisioner.failed(); };
  ASSERT_TRUE(WaitUntil(
      [&] {
        goes.serve(*controller_);
        return handled() == 3;
      },
      10000));
  EXPECT_EQ(test::ReadAll(audit()).substr(0, kAuditHeader.size()), kAuditHeader);
  EXPECT_EQ(auditLinesWithoutTime(),
            (std::vector<std::string>{
                "DEMO1;1.01;verified;relay, measurement;;;",
                "DEMO2;1.01;refused;none;the indicator did not take the values of the relay "
                "group;P1 55 -> 0.1, P2 82 -> 80, ULO 0 -> 4, DP 3 -> 2, ADDR 2 -> 1, LED 6 -> 5;",
                "DEMO3;1.01;failed;relay;the indicator was disconnected (measurement group);ULO 0 "
                "-> 4;",
            }));
  EXPECT_NE(std::find(events.begin(), events.end(),
                      "DEMO1 at /dev/hidraw3: verified (written: relay, measurement); it may be "
                      "unplugged"),
            events.end());

  // Another device change: those still plugged in are not written again.
  const std::size_t writes = good->writtenReports().size();
  controller_->plug(VirtualHidDevice::Plain("Keyboard", 0x046D, 0xC31C));
  EXPECT_FALSE(WaitUntil([&] { return handled() > 3; }, 700));
  EXPECT_EQ(good->writtenReports().size(), writes);

  // The unplugged one comes back at another node and is written to the end.
  goes.unplugOn = -1;
  goes.device->setPath("/dev/hidraw8");
  controller_->plug(goes.device);
  ASSERT_TRUE(WaitUntil(
      [&] {
        goes.serve(*controller_);
        return handled() == 4;
      },
      10000));
  EXPECT_EQ(auditLinesWithoutTime().back(), "DEMO3;1.01;verified;measurement;;;");
  EXPECT_EQ(provisioner.exitCode(), 1);  // not every indicator was verified

  bool finished = false;
  QObject::connect(&provisioner, &Provisioner::finished, [&] { finished = true; });
  provisioner.stop("SIGTERM");
  ASSERT_TRUE(WaitUntil([&] { return finished; }));
}

// At the start, indicators the audit file lists as verified are left alone (unless --again);
// a stop abandons an indicator that has not been written to and says so.
TEST_F(SeveralIndicatorsTest, ProvisioningStartAndStop) {
  std::ofstream(audit().toStdString(), std::ios::binary)
      << kAuditHeader << "2026-03-05T09:05:07+01:00;DEMO1;1.01;verified;relay;;;\r\n";
  const std::string file = profileFile(VirtualIndicatorModel::FactorySettings());
  for (const bool again : {false, true}) {
    auto controller = newController();
    auto listed = Numbered(1, "/dev/hidraw3");
    controller_->plug(listed);
    Scripted silent("SILENT7", "/dev/hidraw4");  // never sends its configuration
    silent.silent = true;
    controller_->plug(silent.device);
    Provisioner provisioner(file, audit().toStdString(), again);
    ASSERT_TRUE(provisioner.prepare());
    provisioner.start(std::move(controller));
    ASSERT_TRUE(WaitUntil([&] { return !silent.device->writtenReports().empty(); }));
    if (again) {
      EXPECT_TRUE(WaitUntil([&] { return provisioner.verified() == 1; }));
    } else {
      // Decided in the same device change that began writing to SILENT7.
      EXPECT_NE(provisioner.statusLine().find("DEMO1 left alone"), std::string::npos)
          << provisioner.statusLine();
      EXPECT_TRUE(listed->writtenReports().empty());
    }
    bool finished = false;
    QObject::connect(&provisioner, &Provisioner::finished, [&] { finished = true; });
    provisioner.stop("SIGTERM");
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(provisioner.exitCode(), 1);
  }
  const std::vector<std::string> lines = auditLinesWithoutTime();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "SILENT7;;failed;none;abandoned: the program was ended (SIGTERM) before "
                       "anything was written;;"),
            2);
  // Written only with --again (it already holds the profile's values).
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "DEMO1;1.01;verified;none;;;"), 1);
}

TEST(AuditLine, FieldsCannotBreakTheLine) {
  const AuditEntry entry{
      "2026-03-05T09:05:07+01:00", "A;B\r\n\\", "1.01", "failed", "none", "why; because", ""};
  EXPECT_EQ(AuditLine(entry),
            "2026-03-05T09:05:07+01:00;A\\x3BB\\x0D\\x0A\\x5C;1.01;failed;none;why\\x3B "
            "because;;\r\n");
  EXPECT_EQ(VerifiedSerials(std::string(kAuditHeader) + "t;A\\x3BB;1.01;verified;none;;;\r\n" +
                            "t;C;1.01;failed;none;x;;\r\nt;D;1.01;verified;none;;;"),
            (std::set<std::string>{"A\\x3BB", "D"}));
}

}  // namespace
}  // namespace kl::logger
