// SPDX-License-Identifier: GPL-3.0-or-later
// The 100 ms display tick: copies the latest measurement onto the measurement tab and keeps
// the clocks of the log-close request and the record lamp.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>

#include "acquisition/core/RateTable.h"
#include "device/protocol/Reports.h"
#include "shell/ui/TForm1.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/Widgets.h"

namespace {

// The label's text and window colour follow the relay state; the palette is changed on a copy and
// then set back with setPalette.
void ShowRelay(QLabel* label, bool on, const char* onText, const char* offText) {
  label->setText(QString::fromLatin1(on ? onText : offText));
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, on ? kl::ui::kColourRelayOn : kl::ui::kColourOffRed);
  label->setPalette(pal);
}

}  // namespace

void TForm1::DisplayTimerTimer(QObject*) {
  using namespace kl::device;
  // When the log-close pulse comes due on this tick, the recording is asked to close its log; the
  // display update below runs either way.
  if (DisplayClocks.tickClosePulse()) Recording.requestClose();
  const IoStatus io = session_->io();
  const LiveSample& sample = session_->sample();
  // Each relay and input is the bit of the io status picked by its mask; any nonzero result counts
  // as on.
  ShowRelay(Label_PK1, io & kIoRelay1, "PK1 ON", "PK1 OFF");
  ShowRelay(Label_PK2, io & kIoRelay2, "PK2 ON", "PK2 OFF");
  DIN1->setActive(io & kIoDin1);
  DIN2->setActive(io & kIoDin2);
  // With Checkbox_Display_mVuA checked the sample's RawValue is shown, otherwise its Value.
  LED_display->setText(
      formatValue(Checkbox_Display_mVuA->isChecked() ? sample.RawValue : sample.Value));
  MinVal->setText(formatValue(sample.Minimum));
  MaxVal->setText(formatValue(sample.Maximum));
  ProgressBarVal->setValue(int(kl::liveview::ClampBarPosition(sample.BarPosition)));
  const bool slowRate = kl::acquisition::IsSlowRate(ComboBox_AcquistionTime->currentIndex());
  // The lamp clock decides, from the lamp's state, the slow-rate setting and the DIN1 checkbox,
  // when the save lamp goes out; this tick only ever switches it off.
  if (DisplayClocks.tickSaveLamp(LED_data_save->isActive(), slowRate, Checkbox_DIN1->isChecked())) {
    LED_data_save->setActive(false);
  }
  // The acquisition lamp is only switched off here, when the link is no longer active.
  if (!session_->linkActive()) LED_acq_active->setActive(false);
}
