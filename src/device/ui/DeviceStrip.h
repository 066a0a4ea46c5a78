// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip at the top of the window (GroupBox1): the state of the USB connection, with the
// firmware version once the indicator has reported it, and the button that asks the
// indicator for its configuration again. While several indicators are connected, a drop-down
// in the label's place lists them by serial number; the one chosen is followed.

#include <QGroupBox>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/hid/HidLayer.h"
#include "device/link/IndicatorChoice.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kl::session {
class Session;
}  // namespace kl::session

namespace kl::ui {
class PageContext;
}  // namespace kl::ui

namespace kl::device {

struct DeviceConfig;

class DeviceStrip : public QGroupBox {
  Q_OBJECT

 public:
  DeviceStrip(session::Session& session, const ui::PageContext& context, QWidget* parent);

  // The connection text (and the drop-down's entries) in the current language.
  void retranslate();
  // The serial number chosen in an earlier run, taken again when that indicator is listed.
  void setRememberedIndicator(std::string serial);

  QLabel* Label_USBCOM;
  // The indicators connected, by serial number; shown in the label's place only while there
  // are two or more.
  QComboBox* ComboBox_Indicator;
  QLineEdit* USBCOM_Status;
  QPushButton* Button_Refresh;

 signals:
  // The user chose another indicator (empty: one without serial number); to be kept.
  void indicatorChosen(const std::string& serial);

 private:
  // Fills the drop-down from the indicators listed at a device change; returns the one to take.
  std::optional<std::size_t> chooseIndicator(const std::vector<hid::HidDeviceInfo>& found);
  void showIndicatorChoice();
  void indicatorPicked();
  void showConnection(bool connected);
  void showConfiguration(const DeviceConfig& config);
  QString connectedText(std::int8_t versionHundredths) const;

  session::Session& session_;
  const ui::PageContext& context_;
  IndicatorChoice indicatorChoice_;
};

}  // namespace kl::device
