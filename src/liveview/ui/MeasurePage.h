// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The measurement tab (TabSheet_Measure): the live value with its bar, minimum and maximum
// with their reset, both relays and both digital inputs. The display tick copies the
// session's latest measurement onto it; the recording group (GroupBox8) is placed on it by
// the window.

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kl::session {
class Session;
}  // namespace kl::session

namespace kl::ui {
class HeaderBar;
class Lamp;
class PageContext;
}  // namespace kl::ui

namespace kl::liveview {

class MeasurePage : public QWidget {
  Q_OBJECT

 public:
  MeasurePage(session::Session& session, const ui::PageContext& context, QWidget* parent);

  // The latest measurement onto the readouts, the bar, the relays and the lamps.
  void showLatest();

  QWidget* Panel1;
  ui::HeaderBar* Label_ActualVal;
  QLabel* LED_display;
  QProgressBar* ProgressBarVal;
  QCheckBox* Checkbox_Display_mVuA;
  QWidget* Panel2;
  ui::HeaderBar* Label_MinVal;
  QLabel* MinVal;
  QWidget* Panel3;
  ui::HeaderBar* Label_MaxVal;
  QLabel* MaxVal;
  QPushButton* ButtonResetMinMax;
  QGroupBox* Label_pk;
  ui::HeaderBar* Label_PKSTATE;
  QLabel* Label_PK1;
  QLabel* Label_PK2;
  QGroupBox* Label_din;
  ui::HeaderBar* Label_DINSTATE;
  ui::Lamp* DIN1;
  QLabel* Label5;
  ui::Lamp* DIN2;
  QLabel* Label6;

 private:
  void buildReadouts();
  void buildStates();

  session::Session& session_;
  const ui::PageContext& context_;
};

}  // namespace kl::liveview
