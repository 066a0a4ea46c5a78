// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend chart: the value against wall-clock time drawn from a HistoryStore at the cost
// of its pixel columns (one pyramid query per paint), with the relay thresholds, the four
// status lanes, record marks and the cursor. The view either follows the newest data or
// stays where the user dragged it.

#include <QWidget>

#include <functional>
#include <vector>

#include "trend/core/AxisTicks.h"
#include "trend/core/HistoryStore.h"

namespace kl::trend {

// What the chart needs from the window: texts, number formatting and the relay settings.
struct ChartContext {
  std::function<QString(const char* key, const char* fallback)> translate;
  // decimals < 0: the indicator's decimal places.
  std::function<QString(double value, int decimals)> format;
};

class TrendChart : public QWidget {
  Q_OBJECT

 public:
  explicit TrendChart(ChartContext context, QWidget* parent = nullptr);

  void setStore(const HistoryStore* store);  // not owned; nullptr shows no data
  void setChannel(Channel channel);
  void setThresholds(const Thresholds& thresholds);
  const Thresholds& thresholds() const { return thresholds_; }
  // The width of the view in ms; 0 shows the whole history.
  void setSpan(double spanMs);
  double span() const { return span_; }
  void setFollow(bool follow);
  bool follow() const { return follow_; }
  // Shows [t0, t1) and stops following (a report's chart shows the range it reports).
  void showRange(double t0, double t1);
  // The time span shown now: [t0, t1).
  std::pair<double, double> visibleSpan() const;

  // Zooms by `factor` (> 1 in) keeping the time under x where it is; with Follow on, the
  // newest data stays at the right edge.
  void zoomAt(double x, double factor);
  void panByPixels(double dx);  // turns Follow off

  // The cursor at x (widget coordinates); empty when outside the data.
  QString cursorText(double x) const;
  QString statisticsText() const;
  QString cursorText() const { return cursorX_ < 0 ? QString() : cursorText(cursorX_); }

  // Draws the chart into any paint device (a picture to save) of the given size.
  void render(QPainter& painter, const QSize& size) const;

 signals:
  void followChanged(bool follow);
  void viewChanged();
  void cursorChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  struct Layout;
  struct Scale;
  Layout layoutFor(const QSize& size) const;
  // The steps of render(), in the order they paint.
  void drawFrame(QPainter& p, const Layout& l) const;
  Scale scaleFor(const Layout& l) const;  // of the columns summarised last
  void drawValueGrid(QPainter& p, const Layout& l, const Scale& scale) const;
  void drawTimeGrid(QPainter& p, const Layout& l, double t0, double t1, const QSize& size) const;
  void drawThresholds(QPainter& p, const Layout& l, const Scale& scale) const;
  void drawTrace(QPainter& p, const Layout& l, const Scale& scale) const;
  void drawLanes(QPainter& p, const Layout& l, double t0) const;
  void drawNotes(QPainter& p, const Layout& l) const;
  std::pair<double, double> spanFor(int plotWidth) const;
  QString text(const char* key, const char* fallback) const;
  QString timeText(double time, const TimeTicks& ticks) const;

  ChartContext context_;
  const HistoryStore* store_ = nullptr;
  Channel channel_ = Channel::Value;
  Thresholds thresholds_;
  double span_ = 60'000;
  double end_ = 0;  // right edge while not following
  bool follow_ = true;
  double cursorX_ = -1;
  bool dragging_ = false;
  double dragX_ = 0;
  mutable std::vector<Column> columns_;
};

}  // namespace kl::trend
