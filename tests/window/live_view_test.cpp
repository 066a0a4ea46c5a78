// SPDX-License-Identifier: GPL-3.0-or-later
// The 100 ms display tick.

#include <QLabel>
#include <QProgressBar>

#include "WindowFixture.h"
#include "acquisition/ui/AcquisitionGroup.h"
#include "liveview/ui/MeasurePage.h"

namespace kl::testing {
namespace {

// Starts the window and then stops its display timer, so each test fires the display slot itself
// and can count ticks exactly. start() has to run first, because form_ exists only after it.
class LiveViewTest : public WindowTest {
 protected:
  void SetUp() override {
    start();
    form_->DisplayTimer->stop();  // ticks are driven by the test
  }
  void tick(int n = 1) {
    // Calls the timer slot directly, n times in a row and without running the event loop. A count
    // of ticks therefore maps one-to-one to display updates.
    for (int i = 0; i < n; ++i) form_->DisplayTimerTimer();
  }
  QColor background(QLabel* l) const { return l->palette().color(QPalette::Window); }
  // The expected strings are written with '.', and this swaps it for the session's decimal
  // separator. With "," the string "12.50" becomes "12,50", so the tests pass under any --locale.
  // The argument is a copy, so the caller's string stays unchanged.
  QString dec(QString text) const {
    return text.replace('.', QString::fromStdString(form_->session().decimalSeparator()));
  }
};

TEST_F(LiveViewTest, BeforeTheFirstReportEverythingShowsZero) {
  tick();
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK1->text(), "PK1 OFF");
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK2->text(), "PK2 OFF");
  EXPECT_EQ(form_->TabSheet_Measure->LED_display->text(), dec("0.000"));
  EXPECT_EQ(form_->TabSheet_Measure->MinVal->text(), dec("0.000"));
  EXPECT_EQ(form_->TabSheet_Measure->ProgressBarVal->value(), 0);
  EXPECT_FALSE(form_->TabSheet_Measure->DIN1->isActive());
}

TEST_F(LiveViewTest, RelaysAndInputsFollowTheStatusBits) {
  form_->session().setMeasurement({0xFF, {}});  // bits 4..7 change nothing
  tick();
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK1->text(), "PK1 ON");
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK2->text(), "PK2 ON");
  EXPECT_EQ(background(form_->TabSheet_Measure->Label_PK1), QColor(154, 205, 50));
  EXPECT_TRUE(form_->TabSheet_Measure->DIN1->isActive());
  EXPECT_TRUE(form_->TabSheet_Measure->DIN2->isActive());
  // 0x06 sets bits 1 and 2 only. The checks show that clearing bits 0 and 3 turns PK1 and DIN2
  // off, while PK2 and DIN1 stay on.
  form_->session().setMeasurement({0x06, {}});
  tick();
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK1->text(), "PK1 OFF");
  EXPECT_EQ(background(form_->TabSheet_Measure->Label_PK1), QColor(253, 124, 102));
  EXPECT_EQ(form_->TabSheet_Measure->Label_PK2->text(), "PK2 ON");
  EXPECT_TRUE(form_->TabSheet_Measure->DIN1->isActive());
  EXPECT_FALSE(form_->TabSheet_Measure->DIN2->isActive());
}

TEST_F(LiveViewTest, ReadoutsScaledOrUnscaledAndTheBarLimited) {
  // The last field is the largest 32-bit unsigned value, and the bar shows it as 15530. Later,
  // 15529 passes through unchanged, which proves the bar is capped at 15530 rather than wrapping.
  kl::device::LiveSample sample{12.5f, -1.0f, 1234567.0f, 4.25f, 4294967295u};
  form_->session().setMeasurement({0, sample});
  // With two decimal places, 12.5 reads "12.50". 1234567 is too long for that and switches to
  // exponent form, "1.23457E6".
  form_->session().setDecimalPlaces(2);
  tick();
  EXPECT_EQ(form_->TabSheet_Measure->LED_display->text(), dec("12.50"));
  EXPECT_EQ(form_->TabSheet_Measure->MinVal->text(), dec("-1.00"));
  EXPECT_EQ(form_->TabSheet_Measure->MaxVal->text(), dec("1.23457E6"));
  EXPECT_EQ(form_->TabSheet_Measure->ProgressBarVal->value(), 15530);
  // With the box checked, the main readout shows the 4.25 field instead. Value is set to infinity,
  // and that does not reach the display. MinVal keeps its scaled "-1.00".
  form_->TabSheet_Measure->Checkbox_Display_mVuA->setChecked(true);
  sample.BarPosition = 15529;
  sample.Value = std::numeric_limits<float>::infinity();
  form_->session().setMeasurement({0, sample});
  tick();
  EXPECT_EQ(form_->TabSheet_Measure->LED_display->text(), dec("4.25"));
  EXPECT_EQ(form_->TabSheet_Measure->MinVal->text(), dec("-1.00"));
  EXPECT_EQ(form_->TabSheet_Measure->ProgressBarVal->value(), 15529);
}

// Fifty ticks leave no close request and the 51st sets one. Closing the file clears the request
// and the count starts again: another 50 quiet ticks, then a request.
TEST_F(LiveViewTest, CloseRequestOnEvery51stTick) {
  tick(50);
  EXPECT_FALSE(form_->GroupBox8->Recording.file().closeRequested());
  tick();
  EXPECT_TRUE(form_->GroupBox8->Recording.file().closeRequested());
  form_->GroupBox8->Recording.file().close();  // meets the request
  tick(50);
  EXPECT_FALSE(form_->GroupBox8->Recording.file().closeRequested());
  tick();
  EXPECT_TRUE(form_->GroupBox8->Recording.file().closeRequested());
}

// With acquisition-time entry 4, a lit record lamp stays on for four ticks and goes off on the
// fifth. With entry 0 it stays lit through 100 ticks.
TEST_F(LiveViewTest, RecordLampFlashesAtSlowRatesOnly) {
  form_->GroupBox8->ComboBox_AcquistionTime->setCurrentIndex(4);
  form_->GroupBox8->LED_data_save->setActive(true);
  tick(4);
  EXPECT_TRUE(form_->GroupBox8->LED_data_save->isActive());
  tick();
  EXPECT_FALSE(form_->GroupBox8->LED_data_save->isActive());
  form_->GroupBox8->ComboBox_AcquistionTime->setCurrentIndex(0);
  form_->GroupBox8->LED_data_save->setActive(true);
  tick(100);
  EXPECT_TRUE(form_->GroupBox8->LED_data_save->isActive());
}

TEST_F(LiveViewTest, AcquisitionLampGoesOffWhileTheLinkIsDown) {
  form_->GroupBox8->LED_acq_active->setActive(true);
  form_->session().setLinkActive(true);
  tick();
  EXPECT_TRUE(form_->GroupBox8->LED_acq_active->isActive());
  // Once the session reports the link down, the next tick turns the acquisition lamp off even
  // though the test had set it on.
  form_->session().setLinkActive(false);
  tick();
  EXPECT_FALSE(form_->GroupBox8->LED_acq_active->isActive());
}

}  // namespace
}  // namespace kl::testing
