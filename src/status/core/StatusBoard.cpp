// SPDX-License-Identifier: GPL-3.0-or-later
#include "status/core/StatusBoard.h"

#include <cmath>

namespace kl::status {

StatusBoard::StatusBoard() : history_(kHistoryBudgetBytes) {}

void StatusBoard::addMeasurement(TimeMs time, const device::Measurement& m) {
  const std::lock_guard lock(mutex_);
  // The live values are replaced each time. The history gets the value, the raw value and only the
  // io bits in kStatusIoBits, narrowed to one byte.
  state_.live = LiveValues{time, m.sample.Value, m.sample.Minimum, m.sample.Maximum, m.io};
  history_.append(time, m.sample.Value, m.sample.RawValue,
                  static_cast<std::uint8_t>(m.io & trend::kStatusIoBits));
}

void StatusBoard::markBreak() {
  const std::lock_guard lock(mutex_);
  history_.markBreak();
}

void StatusBoard::setFacts(const RecorderFacts& facts, TimeMs now) {
  const std::lock_guard lock(mutex_);
  state_.facts = facts;
  state_.factsTime = now;
  // Only setFacts advances the sequence; measurements leave it as it is.
  ++state_.sequence;
}

StatusSnapshot StatusBoard::snapshot() const {
  const std::lock_guard lock(mutex_);
  // The copy is made under the lock, and callers then work on their copy.
  return state_;
}

std::uint64_t StatusBoard::sequence() const {
  const std::lock_guard lock(mutex_);
  return state_.sequence;
}

HistoryChart StatusBoard::history(TimeMs now, TimeMs span, int columns) const {
  HistoryChart chart;
  if (columns <= 0 || span <= 0) return chart;
  // Integer division. For example, span 3600000 with 360 columns gives a step of 10000 and a start
  // of now - 3600000. With span 1000 and 3 columns, the step is 333 and the start is now - 999, so
  // the chart covers slightly less than the span.
  chart.stepMs = span / columns;
  chart.start = now - chart.stepMs * columns;
  std::vector<trend::Column> summary;
  {
    // The lock is held only while summarising; the conversion runs outside it.
    const std::lock_guard lock(mutex_);
    history_.summarise(trend::Channel::Value, static_cast<double>(chart.start),
                       static_cast<double>(now), columns, summary);
  }
  chart.columns.reserve(summary.size());
  for (const trend::Column& c : summary) {
    HistoryColumn column;
    column.count = c.count;
    column.finite = c.finite > 0;
    if (column.finite) {
      column.min = c.min;
      column.max = c.max;
      // A column whose last value is not finite shows its maximum as the last value.
      column.last = std::isfinite(c.last) ? c.last : c.max;
    }
    chart.columns.push_back(column);
  }
  return chart;
}

// The first failing check is the reason given. For example, stale facts are reported before the
// link state, and a stopped recording before staleness. The quiet-indicator check uses the live
// values' own time, not the facts' time.
HealthReport AssessHealth(const StatusSnapshot& s, TimeMs now, TimeMs staleAfterMs) {
  const auto fail = [](std::string reason) {
    return HealthReport{Health::NotRecording, std::move(reason)};
  };
  if (!s.factsTime) return fail("starting");
  if (s.facts.stopped) return fail("recording stopped");
  if (now - *s.factsTime > staleAfterMs) return fail("the recorder does not respond");
  switch (s.facts.link) {
    case LinkState::Waiting:
      return fail("no indicator connected");
    case LinkState::NotAccessible:
      return fail("the indicator is present but cannot be opened");
    case LinkState::Connected:
      break;
  }
  if (!s.live || now - s.live->time > kQuietIndicatorMs) {
    return fail("no measurement from the indicator for 5 s");
  }
  if (s.facts.fileFailing) return fail("the log file cannot be written");
  return {Health::Recording, "recording"};
}

}  // namespace kl::status
