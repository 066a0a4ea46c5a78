// SPDX-License-Identifier: GPL-3.0-or-later
// The live values page (TabSheet_Measure) on its own: the display tick shows the session's
// latest measurement in its number format.

#include <QCheckBox>
#include <QLabel>

#include "PageFixture.h"
#include "liveview/ui/MeasurePage.h"

namespace kl::testing {
namespace {

using MeasurePageTest = PageTest;

TEST_F(MeasurePageTest, TheTickShowsTheLatestMeasurementInTheSessionsFormat) {
  startSession({hid::VirtualHidDevice::Indicator(50)});
  liveview::MeasurePage page(*session_, context_, nullptr);
  EXPECT_EQ(page.objectName(), QStringLiteral("TabSheet_Measure"));
  ASSERT_TRUE(connected());
  ASSERT_TRUE(WaitUntil([&] { return session_->linkActive(); }));
  session_->setDecimalSeparator(",");
  page.showLatest();
  const device::LiveSample& sample = session_->sample();
  EXPECT_EQ(page.LED_display->text(), session_->formatValue(sample.Value));
  EXPECT_TRUE(page.LED_display->text().contains(QLatin1Char(',')) ||
              session_->decimalPlaces() == 0);
  EXPECT_EQ(page.MaxVal->text(), session_->formatValue(sample.Maximum));

  page.Checkbox_Display_mVuA->setChecked(true);  // the unscaled value instead
  page.showLatest();
  EXPECT_EQ(page.LED_display->text(), session_->formatValue(session_->sample().RawValue));
}

}  // namespace
}  // namespace kl::testing
