// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/ui/TrendChart.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "trend/core/AxisTicks.h"
#include "trend/core/TrendTexts.h"

namespace kl::trend {
namespace {

// kMinSpanMs is the narrowest view that zoomAt and showRange allow, and the narrowest
// whole-history view. kMaxSpanMs caps zooming out at 400 days.
constexpr double kMinSpanMs = 100;
constexpr double kMaxSpanMs = 400.0 * 24 * 3600 * 1000;
// One notch is 120 wheel units: one notch up divides the span by 1.25, and two notches divide it
// by 1.5625.
constexpr double kWheelStep = 1.25;  // zoom per notch of the wheel
// The left margin holds both the value labels and the lane names.
constexpr int kLeftMargin = 58, kRightMargin = 8, kTopMargin = 8;
// These strips are stacked by layoutFor from the bottom up: time axis, four lanes, then record
// marks.
constexpr int kTimeAxisHeight = 16, kLaneHeight = 10, kLaneGap = 2, kMarksHeight = 5;
// Lane 0 is drawn topmost, because layoutFor places lanes from index 3 upward.
constexpr std::array<std::pair<std::uint8_t, const char*>, 4> kLanes = {
    {{device::kIoRelay1, "PK1"},
     {device::kIoRelay2, "PK2"},
     {device::kIoDin1, "DIN1"},
     {device::kIoDin2, "DIN2"}}};

// Infinity seeds the min and max searches, so a column without finite values leaves them unset.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
const QColor kTraceColour(20, 70, 200);
const QColor kGridColour(225, 225, 225);
const QColor kThresholdColour(200, 90, 0);
const QColor kBandColour(255, 170, 0, 40);
const QColor kLaneOnColour(154, 205, 50);  // the relay-on colour of the measurement tab
const QColor kLaneMixedColour(154, 205, 50, 110);
const QColor kRecordColour(200, 30, 30);
// A column held at kNoStatus lights no lane.
constexpr int kNoStatus = -1;

// The status each column shows in the lanes. A column without samples (a report that came
// a little late leaves one at short windows) keeps the last status before it, unless the
// link was down there: the next sample follows a break, or none follows at all.
// `before` is the status of the sample just before the first column (kNoStatus: none).
std::vector<int> HeldStatus(const std::vector<Column>& columns, int before) {
  std::vector<int> held(columns.size(), kNoStatus);
  int last = before;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Forward pass: each column carries the newest status seen so far, starting from `before`.
    if (columns[i].count > 0) last = columns[i].lastStatus;
    held[i] = last;
  }
  // Backward pass: gapFollows begins true, so trailing empty columns get no status. Each sampled
  // column then decides for the empty ones before it. For example, [status 5, empty, sample with
  // breakBefore] gives [5, none, ...], and without the break it gives [5, 5, ...].
  bool gapFollows = true;
  for (std::size_t i = columns.size(); i-- > 0;) {
    if (columns[i].count > 0) {
      gapFollows = columns[i].breakBefore;
    } else if (gapFollows) {
      held[i] = kNoStatus;
    }
  }
  return held;
}

}  // namespace

// The chart's rectangles at one size. `columns` is the plot width in whole pixels, with one
// summary column per pixel.
struct TrendChart::Layout {
  QRectF plot, marks, timeAxis;
  std::array<QRectF, 4> lanes;
  int columns = 0;
};

TrendChart::TrendChart(ChartContext context, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  // Mouse tracking delivers moves without a pressed button, which the cursor line needs. Opaque
  // painting is allowed because render fills the whole area white.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TrendChart::setStore(const HistoryStore* store) {
  // The store is not owned. With nullptr, spanFor yields an empty span and render shows the
  // no-data text.
  store_ = store;
  update();
}

void TrendChart::setChannel(Channel channel) {
  // An unchanged channel returns early, so TrendTab's refresh, which sets the channel every tick,
  // does not repaint each time.
  if (channel_ == channel) return;
  channel_ = channel;
  update();
}

void TrendChart::setThresholds(const Thresholds& thresholds) {
  thresholds_ = thresholds;
  update();
}

// When not following, the right edge stays where it is, so a new width grows or shrinks to the
// left. A span of 0 (the whole history) leaves end_ alone, and a negative span is clamped to 0.
void TrendChart::setSpan(double spanMs) {
  if (!follow_) {
    const auto [t0, t1] = visibleSpan();
    end_ = spanMs > 0 ? t1 : end_;
    (void)t0;
  }
  span_ = std::max(0.0, spanMs);
  update();
  emit viewChanged();
}

void TrendChart::setFollow(bool follow) {
  if (follow_ == follow) return;
  // Stopping Follow freezes the view at its current right edge. A whole-history view (span_ 0)
  // becomes a fixed span of its current width, so it does not grow as data arrives.
  if (!follow) {
    const auto [t0, t1] = visibleSpan();
    if (span_ <= 0) span_ = t1 - t0;
    end_ = t1;
  }
  follow_ = follow;
  update();
  emit followChanged(follow_);
  emit viewChanged();
}

// setFollow(false) runs first for its signals; span_ and end_ are then overwritten. For example,
// t0 1000 and t1 1050 give span 100 (the minimum) and end 1100.
void TrendChart::showRange(double t0, double t1) {
  setFollow(false);
  span_ = std::max(kMinSpanMs, t1 - t0);
  end_ = t0 + span_;
  update();
  emit viewChanged();
}

// Layout is built bottom up. For a 561x412 widget: time axis 396-412, lane 3 at 384-394, lane 2 at
// 372-382, lane 1 at 360-370, lane 0 at 348-358, marks 341-346. The plot then runs from 8 with
// height 332 (at least 10), and its width of 561-58-8 = 495 gives 495 columns.
TrendChart::Layout TrendChart::layoutFor(const QSize& size) const {
  Layout l;
  const double w = size.width(), h = size.height();
  l.timeAxis =
      QRectF(kLeftMargin, h - kTimeAxisHeight, w - kLeftMargin - kRightMargin, kTimeAxisHeight);
  double y = l.timeAxis.top() - 2;
  for (int i = 3; i >= 0; --i) {
    y -= kLaneHeight;
    l.lanes[i] = QRectF(kLeftMargin, y, l.timeAxis.width(), kLaneHeight);
    y -= kLaneGap;
  }
  l.marks = QRectF(kLeftMargin, y - kMarksHeight, l.timeAxis.width(), kMarksHeight);
  l.plot = QRectF(kLeftMargin, kTopMargin, l.timeAxis.width(),
                  std::max(10.0, l.marks.top() - 1 - kTopMargin));
  l.columns = std::max(1, static_cast<int>(l.plot.width()));
  return l;
}

std::pair<double, double> TrendChart::spanFor(int) const {
  // The pair (0, 0) is the empty span that every caller treats as no data.
  if (store_ == nullptr || store_->empty()) return {0, 0};
  const double first = static_cast<double>(store_->firstTime());
  // The +1 puts the newest sample inside the half-open span: with first 0, last 59999, span_ 60000
  // and Follow on, the view is [0, 60000).
  const double last = static_cast<double>(store_->lastTime()) + 1;
  // A span_ of 0 or less shows the whole history, at least kMinSpanMs wide.
  if (span_ <= 0) return {first, std::max(last, first + kMinSpanMs)};
  const double right = follow_ ? last : end_;
  return {right - span_, right};
}

std::pair<double, double> TrendChart::visibleSpan() const {
  return spanFor(layoutFor(size()).columns);
}

// Keeps the time under x at the same fraction of the plot. Example: view [0, 1000), x at 25% and
// factor 2 give pointer 250 and span 500, so end_ becomes 250 + 0.75*500 = 625 and the view is
// [125, 625). With Follow on, only the span changes. A whole-history view also becomes a fixed
// span here.
void TrendChart::zoomAt(double x, double factor) {
  const auto [t0, t1] = visibleSpan();
  // Nothing happens on an empty view or a non-positive factor; the negated comparisons also reject
  // NaN.
  if (!(t1 > t0) || !(factor > 0)) return;
  const Layout l = layoutFor(size());
  const double fraction = std::clamp((x - l.plot.left()) / l.plot.width(), 0.0, 1.0);
  const double pointer = t0 + fraction * (t1 - t0);
  const double span = std::clamp((t1 - t0) / factor, kMinSpanMs, kMaxSpanMs);
  if (!follow_) end_ = pointer + (1 - fraction) * span;
  span_ = span;
  update();
  emit viewChanged();
}

// A positive dx (dragging right) moves the view to earlier times. Example: 49500 ms over 495
// pixels is 100 ms per pixel, so dx 10 moves the right edge 1000 ms back.
void TrendChart::panByPixels(double dx) {
  const auto [t0, t1] = visibleSpan();
  if (!(t1 > t0)) return;
  const double msPerPixel = (t1 - t0) / layoutFor(size()).plot.width();
  if (follow_) {
    // followChanged lets the tab untick its Follow box. span_ takes the current width so that a
    // whole-history view stops growing.
    follow_ = false;
    emit followChanged(false);
  }
  span_ = t1 - t0;
  end_ = t1 - dx * msPerPixel;
  update();
  emit viewChanged();
}

QString TrendChart::text(const char* key, const char* fallback) const {
  // Without a translator, the built-in fallback text is used.
  return context_.translate ? context_.translate(key, fallback) : QString::fromUtf8(fallback);
}

// The format is chosen by tick spacing: year ticks (12 months or more), month ticks, day steps,
// minute steps, second steps, and anything finer shows milliseconds. A 5000 ms step gives
// "HH:mm:ss". QDateTime built this way shows local time.
QString TrendChart::timeText(double time, const TimeTicks& ticks) const {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(time)));
  const TimeMs step = ticks.step;
  const char* format = ticks.months >= 12              ? "yyyy"
                       : ticks.months > 0              ? "MM.yyyy"
                       : step >= TimeMs{24} * 3600'000 ? "dd.MM."
                       : step >= 60'000                ? "HH:mm"
                       : step >= 1000                  ? "HH:mm:ss"
                                                       : "HH:mm:ss.zzz";
  return when.toString(QString::fromLatin1(format));
}

// The value axis: the range the columns hold, a little wider, onto the plot's height.
struct TrendChart::Scale {
  // yOf maps low to the plot's bottom and high to its top, linearly. With a plot from 8 to 340,
  // low 0 and high 10, the value 5 lands at 340 - 166 = 174.
  double low = 0, high = 1;
  QRectF plot;
  double yOf(double v) const {
    const double y = plot.bottom() - (v - low) / (high - low) * plot.height();
    // Far-off values are kept within 10000 pixels of the plot, so no huge coordinate reaches the
    // painter; the clip hides the rest.
    return std::clamp(y, plot.top() - 1e4, plot.bottom() + 1e4);
  }
};

// Order matters: columns_ (a mutable cache, since render is const) must be summarised before
// scaleFor, drawTrace and drawLanes read it. The frame's small font carries on into the later
// steps.
void TrendChart::render(QPainter& p, const QSize& size) const {
  const Layout l = layoutFor(size);
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  drawFrame(p, l);
  const auto [t0, t1] = spanFor(l.columns);
  // A null or empty store lands here through spanFor's (0, 0), so store_ is non-null past this
  // point.
  if (!(t1 > t0)) {
    p.setPen(Qt::gray);
    p.drawText(l.plot, Qt::AlignCenter, text(kNoData.key, kNoData.fallback));
    return;
  }
  store_->summarise(channel_, t0, t1, l.columns, columns_);
  const Scale scale = scaleFor(l);
  drawValueGrid(p, l, scale);
  drawTimeGrid(p, l, t0, t1, size);
  p.save();
  // The clip keeps one pixel inside the frame, so bands and trace never paint over its border.
  p.setClipRect(l.plot.adjusted(1, 1, -1, -1));
  drawThresholds(p, l, scale);
  drawTrace(p, l, scale);
  p.restore();
  drawLanes(p, l, t0);
  drawNotes(p, l);
}

// The 10-pixel font set here is not restored, so the grid labels, lane names and notes all use it.
void TrendChart::drawFrame(QPainter& p, const Layout& l) const {
  p.setPen(QColor(160, 160, 160));
  p.drawRect(l.plot);
  QFont small = p.font();
  small.setPixelSize(10);
  p.setFont(small);
  for (std::size_t i = 0; i < kLanes.size(); ++i) {
    p.setPen(Qt::black);
    p.drawText(QRectF(0, l.lanes[i].top() - 2, kLeftMargin - 4, kLaneHeight + 4),
               Qt::AlignRight | Qt::AlignVCenter, QString::fromLatin1(kLanes[i].second));
    p.fillRect(l.lanes[i], QColor(245, 245, 245));
  }
}

// Only columns with finite samples count. With none, the range is 0..1. A flat range is padded by
// 1% of |high|, at least 1e-3, and then 5% goes on each side. All values at 20 give 19.8..20.2 and
// then 19.78..20.22; a range of 0..10 becomes -0.5..10.5.
TrendChart::Scale TrendChart::scaleFor(const Layout& l) const {
  double low = kInfinity, high = -kInfinity;
  for (const Column& c : columns_) {
    if (c.count == 0 || c.finite == 0) continue;
    low = std::min<double>(low, c.min);
    high = std::max<double>(high, c.max);
  }
  if (!std::isfinite(low) || !std::isfinite(high)) low = 0, high = 1;
  if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) {
    const double pad = std::max(1e-3, std::fabs(high) * 0.01);
    low -= pad, high += pad;
  }
  const double margin = (high - low) * 0.05;
  return {low - margin, high + margin, l.plot};
}

void TrendChart::drawValueGrid(QPainter& p, const Layout& l, const Scale& scale) const {
  // About one tick is asked for per 40 pixels, at least 2: a plot 332 pixels high asks for 8.
  const ValueTicks valueTicks =
      NiceValueTicks(scale.low, scale.high, std::max(2, static_cast<int>(l.plot.height() / 40)));
  for (double v : valueTicks.values) {
    const double y = scale.yOf(v);
    p.setPen(kGridColour);
    p.drawLine(QPointF(l.plot.left() + 1, y), QPointF(l.plot.right() - 1, y));
    p.setPen(Qt::black);
    const QString label = context_.format ? context_.format(v, valueTicks.decimals)
                                          : QString::number(v, 'f', valueTicks.decimals);
    p.drawText(QRectF(0, y - 7, kLeftMargin - 4, 14), Qt::AlignRight | Qt::AlignVCenter, label);
  }
}

void TrendChart::drawTimeGrid(QPainter& p, const Layout& l, double t0, double t1,
                              const QSize& size) const {
  // The local zone's UTC offset at t0, in ms, goes to NiceTimeTicks along with the span and about
  // one tick per 90 pixels (5 for a 495-pixel plot).
  const TimeMs offset =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t0)).offsetFromUtc() * TimeMs{1000};
  const TimeTicks timeTicks =
      NiceTimeTicks(t0, t1, std::max(2, static_cast<int>(l.plot.width() / 90)), offset);
  const double pxPerMs = l.plot.width() / (t1 - t0);
  for (TimeMs t : timeTicks.times) {
    const double x = l.plot.left() + (static_cast<double>(t) - t0) * pxPerMs;
    p.setPen(kGridColour);
    p.drawLine(QPointF(x, l.plot.top() + 1), QPointF(x, l.plot.bottom() - 1));
    p.setPen(Qt::black);
    p.drawLine(QPointF(x, l.timeAxis.top()), QPointF(x, l.timeAxis.top() + 3));
    // Centred under its tick, but moved in where it would run off the chart's edge.
    const QString label = timeText(static_cast<double>(t), timeTicks);
    const double half = p.fontMetrics().horizontalAdvance(label) / 2.0 + 1;
    // The outer max keeps clamp's bounds ordered when the chart is narrower than the label.
    const double centre = std::clamp(x, half, std::max(half, size.width() - half));
    p.drawText(QRectF(centre - 45, l.timeAxis.top() + 2, 90, kTimeAxisHeight - 2), Qt::AlignCenter,
               label);
  }
}

// The hysteresis band, then the dashed line with its name. They are of the scaled value: the
// unscaled one has other units.
void TrendChart::drawThresholds(QPainter& p, const Layout& l, const Scale& scale) const {
  // Thresholds are drawn only when known and only on the scaled channel. |p3h| is used, so a
  // negative hysteresis draws the same band. For P1 at 10 and h 0.5, the band covers 9.5..10.5;
  // non-finite thresholds are skipped.
  if (!thresholds_.known || channel_ != Channel::Value) return;
  const float h = std::fabs(thresholds_.p3h);
  for (auto [value, name] : {std::pair{thresholds_.p1, "P1"}, {thresholds_.p2, "P2"}}) {
    if (!std::isfinite(value)) continue;
    if (h > 0 && std::isfinite(h)) {
      const double top = scale.yOf(value + h), bottom = scale.yOf(value - h);
      p.fillRect(QRectF(l.plot.left(), top, l.plot.width(), bottom - top), kBandColour);
    }
    const double y = scale.yOf(value);
    p.setPen(QPen(kThresholdColour, 1, Qt::DashLine));
    p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
    p.drawText(QRectF(l.plot.right() - 44, y - 13, 40, 12), Qt::AlignRight | Qt::AlignBottom,
               QString::fromLatin1(name));
  }
}

// Each column's min-max span, and a line from each column's last sample to the next column's
// first unless the link was down between them. Where the next column is the neighbouring
// pixel, that line is a step within one pixel, so it joins the span: a dense chart is then a
// row of one-pixel rectangles, much cheaper than lines.
void TrendChart::drawTrace(QPainter& p, const Layout& l, const Scale& scale) const {
  QVector<QRect> spans;  // whole pixels: the painter's fast fill
  QVector<QLineF> lines;
  QVector<QPointF> points;
  spans.reserve(static_cast<int>(columns_.size()));
  bool havePrevious = false;
  std::size_t previousIndex = 0;
  double previousValue = 0;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const Column& c = columns_[i];
    if (c.count == 0) continue;
    // x is the centre of pixel column i.
    const double x = l.plot.left() + static_cast<double>(i) + 0.5;
    // A join needs a finite last value before, no link break, and a finite first value here.
    const bool joined = havePrevious && !c.breakBefore && std::isfinite(c.first);
    // A column with no finite values starts with the empty span (+inf, -inf). A join can still
    // widen it, and otherwise it draws nothing.
    double spanLow = c.finite > 0 ? c.min : kInfinity, spanHigh = c.finite > 0 ? c.max : -kInfinity;
    // With the previous column one pixel away, its last value is folded into this span instead of
    // drawing a line.
    if (joined && previousIndex + 1 == i) {
      spanLow = std::min(spanLow, previousValue);
      spanHigh = std::max(spanHigh, previousValue);
    } else if (joined) {
      lines.append(
          QLineF(QPointF(x - static_cast<double>(i - previousIndex), scale.yOf(previousValue)),
                 QPointF(x, scale.yOf(c.first))));
    }
    // A real range becomes a one-pixel rectangle from floor(y of high) to floor(y of low),
    // inclusive: 100.3 and 104.9 give rows 100..104, 5 pixels tall. A single value becomes a
    // point.
    if (spanHigh > spanLow) {
      const int top = static_cast<int>(std::floor(scale.yOf(spanHigh)));
      const int bottom = static_cast<int>(std::floor(scale.yOf(spanLow)));
      spans.append(QRect(static_cast<int>(x), top, 1, bottom - top + 1));
    } else if (spanHigh == spanLow) {
      points.append(QPointF(x, scale.yOf(spanLow)));
    }
    // The next column may join only if this one ended on a finite value.
    havePrevious = std::isfinite(c.last);
    previousIndex = i;
    previousValue = c.last;
  }
  const QRect inside = l.plot.adjusted(1, 1, -1, -1).toAlignedRect();
  // Each rectangle is trimmed to the inside of the frame before the fast fill.
  for (const QRect& span : spans) p.fillRect(span.intersected(inside), kTraceColour);
  p.setPen(QPen(kTraceColour, 1));
  p.drawLines(lines);
  p.drawPoints(points);
}

// Record marks and the status lanes, in runs of equal columns.
void TrendChart::drawLanes(QPainter& p, const Layout& l, double t0) const {
  // drawRuns groups consecutive columns of equal state into one fill. State 0 draws nothing, 1
  // fills the lower half (mixed), 2 fills the whole height (on), and 3 is a record mark.
  auto drawRuns = [&](const QRectF& strip, auto stateOf) {
    std::size_t i = 0;
    while (i < columns_.size()) {
      const int state = stateOf(columns_[i]);
      std::size_t j = i + 1;
      while (j < columns_.size() && stateOf(columns_[j]) == state) ++j;
      // A record mark is two pixels wide so that a single one is seen.
      const double width = static_cast<double>(j - i) + (state == 3 ? 1 : 0);
      const QRectF run(strip.left() + static_cast<double>(i), strip.top(), width, strip.height());
      if (state == 1) p.fillRect(run.adjusted(0, strip.height() / 2, 0, 0), kLaneMixedColour);
      if (state == 2) p.fillRect(run, kLaneOnColour);
      if (state == 3) p.fillRect(run, kRecordColour);
      i = j;
    }
  };
  // A column gets a mark when any of its samples carried kStatusRecord.
  drawRuns(l.marks, [](const Column& c) { return (c.statusOr & kStatusRecord) ? 3 : 0; });
  Sample before;
  const std::vector<int> held =
      HeldStatus(columns_, store_->newestBefore(t0, before) ? before.status : kNoStatus);
  for (std::size_t lane = 0; lane < kLanes.size(); ++lane) {
    const std::uint8_t bit = kLanes[lane].first;
    drawRuns(l.lanes[lane], [&, bit](const Column& c) {
      if (c.count == 0) {
        // The index comes from the column's address, which works because drawRuns only ever passes
        // elements of columns_.
        const int status = held[static_cast<std::size_t>(&c - columns_.data())];
        return status != kNoStatus && (status & bit) ? 2 : 0;
      }
      // statusOr has the bit if any sample had it, and statusAnd if all did. A column where 2 of 3
      // samples had the relay on is therefore mixed (state 1).
      if (!(c.statusOr & bit)) return 0;
      return (c.statusAnd & bit) ? 2 : 1;
    });
  }
}

// Where the history starts when its oldest samples were given up, and the cursor.
void TrendChart::drawNotes(QPainter& p, const Layout& l) const {
  // This note appears only after the store has given up old samples, and names the time its
  // history now starts.
  if (store_->droppedCount() > 0) {
    p.setPen(Qt::darkGray);
    const QString from = QDateTime::fromMSecsSinceEpoch(store_->firstTime())
                             .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    p.drawText(l.plot.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop,
               text(kHeldFrom.key, kHeldFrom.fallback).arg(from));
  }
  // cursorX_ is -1 after the mouse leaves, which fails this test and hides the line. The line runs
  // down through lane 3, the bottom lane.
  if (cursorX_ >= l.plot.left() && cursorX_ < l.plot.right()) {
    p.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
    p.drawLine(QPointF(cursorX_, l.plot.top()), QPointF(cursorX_, l.lanes[3].bottom()));
  }
}

QString TrendChart::cursorText(double x) const {
  const Layout l = layoutFor(size());
  const auto [t0, t1] = visibleSpan();
  if (store_ == nullptr || !(t1 > t0) || x < l.plot.left() || x >= l.plot.right()) return {};
  // The cast truncates, which here equals floor because x is at or right of the plot's left edge.
  const auto i = static_cast<double>(static_cast<int>(x - l.plot.left()));
  // Example: view [0, 49500) over 495 columns gives 100 ms per column. x 12.7 pixels into the plot
  // gives column 12, covering [1200, 1300) with centre 1250.
  const double width = (t1 - t0) / l.columns;
  const double centre = t0 + (i + 0.5) * width;
  QString when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(centre))
                     .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz"));
  // The column as the view is now: the last paint's columns may be older (Follow moves
  // the view with every report).
  const double left = t0 + i * width, right = left + width;
  std::vector<Column> column;
  store_->summarise(channel_, left, right, 1, column);
  const Column& c = column.front();
  Sample nearest;
  // An empty column, or no nearest sample, shows just the time.
  if (c.count == 0 || !store_->nearest(centre, nearest)) return when;
  // The column's own sample nearest to the centre.
  const auto at = static_cast<double>(nearest.time);
  // A nearest sample outside the column gives way to the column's own first or last value, on the
  // side it lies.
  const double value = at < left                    ? c.first
                       : at >= right                ? c.last
                       : channel_ == Channel::Value ? nearest.value
                                                    : nearest.raw;
  auto fmt = [&](double v) {
    // Decimals -1 asks the formatter for its default places.
    return context_.format ? context_.format(v, -1) : QString::number(v);
  };
  // One sample shows its value; more samples also show the column's min and max.
  if (c.count == 1) return text(kCursor.key, kCursor.fallback).arg(when, fmt(value));
  return text(kCursorRange.key, kCursorRange.fallback)
      .arg(when, fmt(value), fmt(c.min), fmt(c.max));
}

QString TrendChart::statisticsText() const {
  const auto [t0, t1] = visibleSpan();
  if (store_ == nullptr || !(t1 > t0)) return {};
  // Statistics cover the whole visible span on the current channel, not just the drawn columns.
  const SpanStatistics s = store_->statistics(channel_, t0, t1);
  if (s.count == 0) return {};
  auto fmt = [&](double v) {
    return context_.format ? context_.format(v, -1) : QString::number(v);
  };
  // The four-argument arg fills %1-%4, and the second arg fills %5 with the count.
  return text(kStatistics.key, kStatistics.fallback)
      .arg(fmt(s.min), fmt(s.max), fmt(s.mean), fmt(s.standardDeviation))
      .arg(static_cast<qulonglong>(s.count));
}

void TrendChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // Painting goes through the same render used for saved pictures and reports.
  render(p, size());
}

void TrendChart::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 units per notch, and finer values come from high-resolution wheels. A notch up
  // zooms in by 1.25; a notch down gives a factor of 0.8, widening the span 1.25 times.
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0) zoomAt(event->position().x(), std::pow(kWheelStep, notches));
  event->accept();
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
  // Only the left button starts a drag.
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  dragX_ = event->position().x();
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
  const double x = event->position().x();
  if (dragging_) {
    // dragX_ moves on after each step, so every move pans only the distance since the previous
    // event.
    panByPixels(x - dragX_);
    dragX_ = x;
  }
  // The cursor follows the mouse whether or not a drag is in progress.
  cursorX_ = x;
  update();
  emit cursorChanged();
}

void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void TrendChart::mouseDoubleClickEvent(QMouseEvent* event) {
  // A left double click brings Follow back.
  if (event->button() == Qt::LeftButton) setFollow(true);
}

void TrendChart::leaveEvent(QEvent*) {
  // The value -1 empties cursorText() and hides the cursor line.
  cursorX_ = -1;
  update();
  emit cursorChanged();
}

}  // namespace kl::trend
