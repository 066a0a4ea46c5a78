// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The strip at the top of the window (GroupBox1): the state of the USB connection, with the
// firmware version once the indicator has reported it, and the button that asks the
// indicator for its configuration again.

#include <QGroupBox>

#include <cstdint>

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

  // The connection text in the current language.
  void retranslate();

  QLabel* Label_USBCOM;
  QLineEdit* USBCOM_Status;
  QPushButton* Button_Refresh;

 private:
  void showConnection(bool connected);
  void showConfiguration(const DeviceConfig& config);
  QString connectedText(std::int8_t versionHundredths) const;

  session::Session& session_;
  const ui::PageContext& context_;
};

}  // namespace kl::device
