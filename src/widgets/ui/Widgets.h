// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small controls the window needs that Qt has no direct counterpart for.

#include <QLabel>
#include <QWidget>

namespace kl::ui {

// A title bar: white bold text on a blue gradient.
class HeaderBar : public QLabel {
  Q_OBJECT
 public:
  HeaderBar(const QString& text, int pixelSize, bool centred, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A round on/off lamp of fixed size 20 x 20.
class Lamp : public QWidget {
  Q_OBJECT
 public:
  explicit Lamp(QWidget* parent);
  bool isActive() const { return active_; }
  void setActive(bool active);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool active_ = false;
};

// The status bar: panel 0 (results of operations) and panel 1 (the connection state).
class StatusPanels : public QWidget {
  Q_OBJECT
 public:
  StatusPanels(int firstPanelWidth, QWidget* parent);
  QString panelText(int index) const;
  void setPanelText(int index, const QString& text);

 private:
  QLabel* panels_[2];
};

}  // namespace kl::ui
