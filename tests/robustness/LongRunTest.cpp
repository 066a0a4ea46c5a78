// SPDX-License-Identifier: GPL-3.0-or-later
// An hour of measurement reports (360,000 at 100 a second) at every recording rate, with a
// clock driven by the report count: exactly the promised number of records, each taken at
// the right report, numbered without a gap, and memory that does not grow along the way.

#include <QTest>

#include <algorithm>
#include <iostream>

#include "RobustnessSupport.h"
#include "acquisition/core/AcquisitionScheduler.h"
#include "acquisition/core/LogFile.h"
#include "acquisition/core/LogRecord.h"
#include "acquisition/core/RateTable.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "window/WindowFixture.h"

namespace kl::robustness {
namespace {

using namespace kl::acquisition;

constexpr int kReportsPerHour = 360000;
constexpr int kReportsPerClosePulse = 510;  // the display tick asks for a close every 5.1 s
// Resident memory may move by a few pages for reasons of its own, never by this much.
constexpr std::int64_t kMemoryGrowthLimit = 1 << 20;

// The local time of the report with this index, 10 ms apart from midnight on.
LocalTimestamp ReportTime(int index) {
  const int ms = index * 10;
  return {2026, 3, 5, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000};
}

// Records an hour of reports at one rate into fileName the way the window does; returns the
// growth of resident memory over the run. Each record's value is the index of its report.
std::int64_t RecordAnHour(int rateIndex, const std::string& fileName) {
  AcquisitionScheduler scheduler;
  LogFile log;
  const RecordColumns columns;  // every column
  const std::int64_t before = ResidentBytes();
  for (int report = 0; report < kReportsPerHour; ++report) {
    const auto io = static_cast<std::uint8_t>(
        report & (kl::device::kIoRelay1 | kl::device::kIoRelay2));  // DIN1 stays off
    if (scheduler.onMeasurement({true, rateIndex, false, io})) {
      const std::string record = BuildLogRecord(
          columns, ReportTime(report), scheduler.recordCounter(), float(report), 0, ".", io);
      log.append(fileName, record);
    }
    if (report % kReportsPerClosePulse == kReportsPerClosePulse - 1) log.requestClose();
  }
  log.close();
  return ResidentBytes() - before;
}

TEST(LongRun, AnHourAtEveryRate) {
  QTemporaryDir dir;
  std::int64_t checked = 0;
  for (int rateIndex = 0; rateIndex < int(kRates.size()); ++rateIndex) {
    SCOPED_TRACE(kRates[std::size_t(rateIndex)].label);
    const std::string fileName = dir.filePath(QString("rate%1.csv").arg(rateIndex)).toStdString();
    const std::int64_t growth = RecordAnHour(rateIndex, fileName);
    // The first run warms the allocator and the stream up; the others must not grow.
    if (rateIndex > 0 && !kAllocatorKeepsFreedMemory) {
      EXPECT_LT(growth, kMemoryGrowthLimit);
    }

    const std::uint32_t every = std::max<std::uint32_t>(DivisorForRateIndex(rateIndex), 1);
    const auto records = ParseLogFile(fileName);
    ASSERT_EQ(records.size(), kReportsPerHour / every);
    for (std::size_t k = 0; k < records.size(); ++k) {
      ASSERT_EQ(records[k].number, std::int64_t(k + 1));
      ASSERT_EQ(records[k].value, std::to_string((k + 1) * every - 1)) << "record " << k + 1;
    }
    checked += std::int64_t(records.size());
  }
  std::cout << "[ figures  ] " << checked << " records checked over 9 rates, none lost\n";
}

// The same hour at "1 / s." through the window, with a display tick every tenth report.
class WindowLongRun : public kl::testing::WindowTest {};

TEST_F(WindowLongRun, AnHourAtOnePerSecond) {
  constexpr int kOnePerSecond = 4;
  start();
  form_->DisplayTimer->stop();
  int report = 0;
  form_->GroupBox8->setClockHook([&report] { return ReportTime(report); });
  form_->session().setDecimalPlaces(0);
  form_->GroupBox8->ComboBox_AcquistionTime->setCurrentIndex(kOnePerSecond);
  form_->GroupBox8->Edit_FileName->setText(path("hour.csv"));
  QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
  std::int64_t before = 0;
  for (report = 0; report < kReportsPerHour; ++report) {
    if (report == kReportsPerHour / 10) before = ResidentBytes();  // after warming up
    form_->session().link().dispatch(MeasurementReport(0x01, float(report)));
    if (report % 10 == 9) form_->DisplayTimerTimer();
  }
  const std::int64_t growth = ResidentBytes() - before;
  // The window's trend history keeps every report on purpose (about 7 bytes each, bounded by
  // its budget); anything beyond that would be a leak.
  constexpr std::int64_t kTrendBytesPerReport = 8;
  const std::int64_t trendHistory = kTrendBytesPerReport * (kReportsPerHour - kReportsPerHour / 10);
  if (!kAllocatorKeepsFreedMemory) {
    EXPECT_LT(growth, kMemoryGrowthLimit + trendHistory);
  }
  QTest::mouseClick(form_->GroupBox8->Checkbox_Acquistion, Qt::LeftButton);
  const auto records = ParseLogFile(path("hour.csv").toStdString());
  ASSERT_EQ(records.size(), 3600u);
  for (std::size_t k = 0; k < records.size(); ++k) {
    ASSERT_EQ(records[k].number, std::int64_t(k + 1));
    ASSERT_EQ(records[k].value, std::to_string((k + 1) * 100 - 1));
  }
}

}  // namespace
}  // namespace kl::robustness
