// SPDX-License-Identifier: GPL-3.0-or-later
#include "liveview/ui/MeasurePage.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <tuple>

#include "device/protocol/Commands.h"
#include "device/protocol/Reports.h"
#include "liveview/core/DisplayClocks.h"
#include "session/core/Session.h"
#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"
#include "widgets/ui/PageContext.h"
#include "widgets/ui/Widgets.h"

namespace kl::liveview {

namespace {

// The text colour of the design's check box and reset button.
const QColor kDesktopColour(0, 0, 0);

// Only the Window colour changes; the rest of the label's palette is kept.
void ShowRelay(QLabel* label, bool on, const char* onText, const char* offText) {
  label->setText(QString::fromLatin1(on ? onText : offText));
  QPalette pal = label->palette();
  pal.setColor(QPalette::Window, on ? ui::kColourRelayOn : ui::kColourOffRed);
  label->setPalette(pal);
}

}  // namespace

MeasurePage::MeasurePage(session::Session& session, const ui::PageContext& context, QWidget* parent)
    : QWidget(parent), session_(session), context_(context) {
  setObjectName(QStringLiteral("TabSheet_Measure"));
  // Both builders run before the connect below, which needs ButtonResetMinMax.
  buildReadouts();
  buildStates();
  connect(ButtonResetMinMax, &QPushButton::clicked, this, [this] {
    context_.guarded([this] {
      // The zeroed frame is filled by EncodeResetMinMax, and its result is passed to the session
      // together with the frame's bytes.
      device::CommandFrame frame{};
      session_.sendCommand(frame.data(), device::EncodeResetMinMax(frame));
    });
  });
}

void MeasurePage::buildReadouts() {
  using namespace kl::ui;
  Panel1 = MakePanel(this, "Panel1", {0, 8, 561, 193});
  Label_ActualVal =
      MakeHeader(Panel1, "Label_ActualVal", {8, 4, 545, 25}, "Aktualna wartosc pomiaru", 16, true);
  LED_display = MakeReadout(Panel1, "LED_display", {8, 35, 545, 105}, "00.0", 93);
  ProgressBarVal = new QProgressBar(Panel1);
  ProgressBarVal->setObjectName(QStringLiteral("ProgressBarVal"));
  ProgressBarVal->setGeometry(8, 147, 545, 17);
  // The range matches ClampBarPosition, so showLatest never sets a value above the maximum.
  ProgressBarVal->setRange(0, int(device::kBarMaximum));
  ProgressBarVal->setValue(0);
  ProgressBarVal->setTextVisible(false);
  // The check box belongs to the page but lies inside Panel1's rectangle (y 178, within 8 to 201).
  // raise() keeps it above the panel.
  Checkbox_Display_mVuA = MakeCheck(this, "Checkbox_Display_mVuA", {10, 178, 199, 17},
                                    "Wartosc bez skalowania (mV,uA)");
  SetTextColour(Checkbox_Display_mVuA, QPalette::WindowText, kDesktopColour);
  SetHint(Checkbox_Display_mVuA,
          "Wartosc pomiaru pokazywana w mV lub mA niezaleznie od konfiguracji pomiarow");
  Checkbox_Display_mVuA->raise();

  Panel2 = MakePanel(this, "Panel2", {0, 216, 217, 89});
  Label_MinVal = MakeHeader(Panel2, "Label_MinVal", {8, 5, 201, 20}, "Minimalna", 16, true);
  MinVal = MakeReadout(Panel2, "MinVal", {8, 33, 201, 47}, "0", 40);
  Panel3 = MakePanel(this, "Panel3", {344, 216, 217, 89});
  Label_MaxVal = MakeHeader(Panel3, "Label_MaxVal", {8, 5, 201, 20}, "Maksymalna", 16, true);
  MaxVal = MakeReadout(Panel3, "MaxVal", {8, 33, 201, 47}, "0", 40);
  // Sits in the gap between Panel2 (x 0 to 217) and Panel3 (from x 344).
  ButtonResetMinMax = MakeButton(this, "ButtonResetMinMax", {224, 248, 113, 49}, "<- Reset ->");
  ButtonResetMinMax->setFont(UiFont(12, true));
  SetTextColour(ButtonResetMinMax, QPalette::ButtonText, kDesktopColour);
}

void MeasurePage::buildStates() {
  using namespace kl::ui;
  Label_pk = MakeGroup(this, "Label_pk", {0, 312, 281, 89});
  Label_PKSTATE = MakeHeader(Label_pk, "Label_PKSTATE", {2, 7, 276, 20}, "Stan wyjsc", 16, true);
  // Each tuple holds the address of the member to set, so the loop fills Label_PK1 and Label_PK2.
  // Both start with the OFF text on the red background.
  for (auto [label, name, x, text] : {std::tuple{&Label_PK1, "Label_PK1", 16, "PK1 OFF"},
                                      std::tuple{&Label_PK2, "Label_PK2", 152, "PK2 OFF"}}) {
    *label = MakeLabel(Label_pk, name, {x, 40, 113, 33}, text, true);
    (*label)->setFont(UiFont(27));
    (*label)->setAlignment(Qt::AlignCenter);
    SetBackground(*label, kColourOffRed);
    SetTextColour(*label, QPalette::WindowText, Qt::white);
  }

  Label_din = MakeGroup(this, "Label_din", {344, 312, 217, 89});
  Label_DINSTATE = MakeHeader(Label_din, "Label_DINSTATE", {2, 7, 212, 20}, "Stan wejsc", 16, true);
  // Lamps are placed by position only, and each lamp's label sits 27 px to its right.
  DIN1 = MakeLamp(Label_din, "DIN1", {37, 45});
  Label5 = MakeLabel(Label_din, "Label5", {64, 48, 30, 16}, "DIN1");
  Label5->setFont(UiFont(13, true));
  DIN2 = MakeLamp(Label_din, "DIN2", {117, 45});
  Label6 = MakeLabel(Label_din, "Label6", {144, 48, 30, 16}, "DIN2");
  Label6->setFont(UiFont(13, true));
}

void MeasurePage::showLatest() {
  using namespace kl::device;
  // Reads the session's latest io and sample on each call; the page keeps no copy of them.
  const IoStatus io = session_.io();
  const LiveSample& sample = session_.sample();
  ShowRelay(Label_PK1, io & kIoRelay1, "PK1 ON", "PK1 OFF");
  ShowRelay(Label_PK2, io & kIoRelay2, "PK2 ON", "PK2 OFF");
  DIN1->setActive(io & kIoDin1);
  DIN2->setActive(io & kIoDin2);
  // The check box switches only the main readout between raw and scaled values; minimum and
  // maximum always show the scaled ones.
  LED_display->setText(
      session_.formatValue(Checkbox_Display_mVuA->isChecked() ? sample.RawValue : sample.Value));
  MinVal->setText(session_.formatValue(sample.Minimum));
  MaxVal->setText(session_.formatValue(sample.Maximum));
  // A position above kBarMaximum shows as a full bar.
  ProgressBarVal->setValue(int(ClampBarPosition(sample.BarPosition)));
}

}  // namespace kl::liveview
