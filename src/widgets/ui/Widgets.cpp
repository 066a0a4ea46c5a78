// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ui/Widgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"

namespace kl::ui {

// Plain text keeps any markup in the title from being interpreted; the indent of 6 is used by
// paintEvent as a side margin only when the text is left aligned.
HeaderBar::HeaderBar(const QString& text, int pixelSize, bool centred, QWidget* parent)
    : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setText(text);
  setFont(UiFont(pixelSize, true));
  setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
  setIndent(6);
}

// Paints everything itself without calling QLabel::paintEvent, so only the gradient and the white
// text appear; the gradient runs from the top edge to the bottom edge.
void HeaderBar::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, kColourHeaderTop);
  g.setColorAt(1, kColourHeaderBottom);
  p.fillRect(rect(), g);
  p.setPen(Qt::white);
  p.setFont(font());
  // Centred text spans the whole width; left-aligned text is inset by the indent on both sides.
  const int margin = alignment() & Qt::AlignHCenter ? 0 : indent();
  p.drawText(rect().adjusted(margin, 0, -margin, 0), int(alignment()), text());
  (void)event;
}

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
  setFixedSize(20, 20);
}

// Repaints only on a real change, so repeated calls with the same state trigger no redraw.
void Lamp::setActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  update();
}

void Lamp::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor base = active_ ? kColourLampOn : kColourLampOff;
  // The bright centre sits up and left of the middle (10, 10) to look like a highlight; an on lamp
  // is lightened more, 170 against 140.
  QRadialGradient g(QPointF(7, 7), 12);
  g.setColorAt(0, base.lighter(active_ ? 170 : 140));
  g.setColorAt(1, base);
  p.setBrush(g);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  // A 17 x 17 circle placed at 1.5 keeps the 1 px outline inside the 20 x 20 widget.
  p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
  (void)event;
}

StatusPanels::StatusPanels(int firstPanelWidth, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 1, 0, 0);
  layout->setSpacing(2);
  // Only panel 0 gets a fixed width; panel 1 takes the rest of the row.
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new QLabel(this);
    panels_[i]->setTextFormat(Qt::PlainText);
    panels_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels_[i]->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
    layout->addWidget(panels_[i]);
  }
  panels_[0]->setFixedWidth(firstPanelWidth);
}

// index must be 0 or 1, the two entries of panels_.
QString StatusPanels::panelText(int index) const {
  return panels_[index]->text();
}

void StatusPanels::setPanelText(int index, const QString& text) {
  panels_[index]->setText(text);
}

}  // namespace kl::ui
