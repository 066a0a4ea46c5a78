// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/ui/Pictures.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/ui/Colours.h"
#include "widgets/ui/ControlFactory.h"

namespace kl::ui {
namespace {

QPixmap Blank(int w, int h) {
  // A new pixmap's contents are undefined, so it is filled transparent and only the shapes drawn
  // on it show.
  QPixmap pm(w, h);
  pm.fill(Qt::transparent);
  return pm;
}

// Draws in the 32×32 tab icon space: a dark blue readout with an orange zigzag over it.
void DrawGauge(QPainter& p) {
  p.setBrush(kColourReadoutBack);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawRoundedRect(QRectF(2, 6, 28, 20), 3, 3);
  p.setPen(QPen(kColourReadoutText, 2));
  p.drawPolyline(QPolygonF({{6, 21}, {11, 14}, {16, 18}, {21, 10}, {26, 13}}));
}

void DrawGear(QPainter& p) {
  // Moves the origin to the icon's centre so each tooth can be drawn at the same place above it
  // and rotated round.
  p.translate(16, 16);
  p.setBrush(QColor(110, 110, 120));
  p.setPen(QPen(Qt::black, 1));
  // Eight teeth turned 45° apart make a full 360° turn; each spans y -14 to -8, so its inner end
  // lies under the radius-10 disk drawn next.
  for (int i = 0; i < 8; ++i) {
    p.drawRect(QRectF(-2.5, -14, 5, 6));
    p.rotate(45);
  }
  p.drawEllipse(QPointF(0, 0), 10, 10);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(0, 0), 4, 4);
}

void DrawInfo(QPainter& p) {
  p.setBrush(QColor(40, 90, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(2, 2, 28, 28));
  p.setPen(Qt::white);
  QFont f(QStringLiteral("Liberation Serif"));
  f.setPixelSize(22);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("i"));
}

// A chart on paper: axes and a trace with a spike.
void DrawTrend(QPainter& p) {
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawRect(QRectF(2, 4, 28, 24));
  // Grey axes meet at (6, 24), the lower left of the paper, and the blue trace is drawn just
  // inside them.
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.drawLine(QPointF(6, 8), QPointF(6, 24));
  p.drawLine(QPointF(6, 24), QPointF(27, 24));
  p.setPen(QPen(QColor(20, 70, 200), 2));
  p.drawPolyline(QPolygonF({{7, 20}, {11, 17}, {14, 19}, {17, 9}, {19, 18}, {23, 14}, {27, 15}}));
}

}  // namespace

// Each tab icon is drawn once on a 32×32 transparent pixmap with antialiasing and wrapped in a
// QIcon.
QIcon DrawTabIcon(TabIcon which) {
  QPixmap pm = Blank(32, 32);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  switch (which) {
    case TabIcon::Measure:
      DrawGauge(p);
      break;
    case TabIcon::Settings:
      DrawGear(p);
      break;
    case TabIcon::Info:
      DrawInfo(p);
      break;
    case TabIcon::Trend:
      DrawTrend(p);
      break;
  }
  return QIcon(pm);
}

QIcon DrawButtonPicture(ButtonPicture which) {
  QPixmap pm = Blank(16, 16);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The black 1 px pen applies to every picture unless a case replaces it; the .5 offsets put 1 px
  // outlines on pixel centres so they stay sharp, for example a rectangle from 1.5 to 14.5 covers
  // pixels 1 to 14.
  p.setPen(QPen(Qt::black, 1));
  switch (which) {
    case ButtonPicture::Save:  // a diskette
      p.setBrush(QColor(40, 70, 160));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      break;
    case ButtonPicture::Refresh: {  // a circular arrow
      p.setPen(QPen(QColor(0, 130, 0), 2));
      // Qt measures arc angles in sixteenths of a degree; starting at 60° and spanning 280° leaves
      // an 80° gap on the right side of the circle, near which the arrowhead below is placed.
      p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
      p.setBrush(QColor(0, 130, 0));
      p.setPen(Qt::NoPen);
      p.drawPolygon(QPolygonF({{9, 1}, {14, 4}, {9, 7}}));
      break;
    }
    case ButtonPicture::Folder:
      p.setBrush(QColor(230, 190, 80));
      p.drawRect(QRectF(1.5, 4.5, 13, 9));
      // The small rectangle on top is the folder's tab.
      p.drawRect(QRectF(1.5, 2.5, 5, 2));
      break;
    case ButtonPicture::Factory:  // a wrench-like reset mark
      p.setBrush(QColor(200, 60, 40));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QPen(Qt::white, 2));
      // A white bar across the red disk is the whole mark.
      p.drawLine(QPointF(5, 8), QPointF(11, 8));
      break;
  }
  return QIcon(pm);
}

QPixmap DrawRelayDiagram(int width, int height) {
  QPixmap pm(width, height);
  // Unlike the icons, the diagram is filled opaque white, as it is drawn on a plain background.
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setFont(UiFont(10));
  // The left 58 px hold the labels; for a 300 px wide picture right is 292, xUp is 118 and xDown
  // is 237.
  const double left = 58, right = width - 8;
  const double hi = 22, mid = 42, lo = 62, base = 92;  // levels of the value chart
  const double xUp = left + 60, xDown = right - 55;    // where VAL crosses hi and lo
  // The three dashed levels.
  p.setPen(QPen(Qt::gray, 1, Qt::DashLine));
  for (double y : {hi, mid, lo}) p.drawLine(QPointF(left, y), QPointF(right, y));
  p.setPen(Qt::black);
  p.drawText(QRectF(0, hi - 7, left - 4, 14), Qt::AlignRight, QStringLiteral("P + P3H"));
  p.drawText(QRectF(0, mid - 7, left - 4, 14), Qt::AlignRight, QStringLiteral("P1 / P2"));
  p.drawText(QRectF(0, lo - 7, left - 4, 14), Qt::AlignRight, QStringLiteral("P - P3H"));
  p.drawText(QRectF(0, 2, left - 4, 14), Qt::AlignRight, QStringLiteral("VAL"));
  // VAL rises past the three levels and falls again.
  QPainterPath val;
  val.moveTo(left, base);
  // The curve starts at base, rises to a peak at y 8 halfway between xUp and xDown and comes back
  // to base; its control points only bend it near those x values, they are not computed crossings.
  val.cubicTo(left + 50, base, xUp - 20, hi - 6, (xUp + xDown) / 2, 8);
  val.cubicTo(xDown + 20, hi - 6, right - 40, base, right, base);
  p.setPen(QPen(QColor(0, 70, 200), 2));
  p.drawPath(val);
  // Crossing marks.
  p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
  // The rising mark starts at the upper level and the falling one at the lower level, so the relay
  // traces switch at different levels on the way up and down.
  p.drawLine(QPointF(xUp, hi), QPointF(xUp, height - 4));
  p.drawLine(QPointF(xDown, lo), QPointF(xDown, height - 4));
  // Relay outputs: mode 0 on between the crossings, mode 1 the inverse.
  auto relay = [&](double y, bool inverted, const QString& label) {
    // y is the trace's lower line and 16 px above it the upper one; a normal trace starts low,
    // steps up at xUp and down at xDown, while an inverted one swaps a and b and so is the
    // reverse.
    const double on = y - 16, off = y;
    const double a = inverted ? on : off, b = inverted ? off : on;
    p.setPen(Qt::black);
    p.drawText(QRectF(0, y - 14, left - 4, 14), Qt::AlignRight, label);
    p.setPen(QPen(QColor(200, 40, 20), 2));
    p.drawPolyline(QPolygonF({{left, a}, {xUp, a}, {xUp, b}, {xDown, b}, {xDown, a}, {right, a}}));
  };
  relay(height - 62, false, QStringLiteral("Mode 0"));
  relay(height - 22, true, QStringLiteral("Mode 1"));
  return pm;
}

QPixmap DrawLogo(int width, int height) {
  QPixmap pm = Blank(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // The face is 60 px high from y 20, so its bottom is at 80; the readout window inside leaves a
  // 22 px strip at the bottom for the two lamps at y 70.
  const QRectF face(10, 20, width - 20, 60);
  p.setBrush(QColor(60, 60, 70));
  p.setPen(QPen(Qt::black, 2));
  p.drawRoundedRect(face, 6, 6);
  p.setBrush(kColourReadoutBack);
  p.drawRect(face.adjusted(8, 8, -8, -22));
  p.setFont(UiFont(20, true));
  p.setPen(kColourReadoutText);
  // The text rectangle ends 4 px before the blue window's right edge, so the digits do not touch
  // it.
  p.drawText(face.adjusted(8, 8, -12, -22), Qt::AlignRight | Qt::AlignVCenter,
             QStringLiteral("12.34"));
  p.setBrush(kColourLampOn);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(face.left() + 14, face.bottom() - 10), 4, 4);
  p.setBrush(kColourOffRed);
  p.drawEllipse(QPointF(face.left() + 28, face.bottom() - 10), 4, 4);
  p.setPen(QColor(30, 60, 130));
  p.setFont(UiFont(18, true));
  // The two text lines reach down to y 142, so a smaller height cuts them off.
  p.drawText(QRectF(0, 95, width, 30), Qt::AlignCenter, QStringLiteral("KL709R"));
  p.setFont(UiFont(12));
  p.drawText(QRectF(0, 122, width, 20), Qt::AlignCenter, QStringLiteral("PC"));
  return pm;
}

}  // namespace kl::ui
