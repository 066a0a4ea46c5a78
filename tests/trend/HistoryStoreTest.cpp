// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/HistoryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace kl::trend {
namespace {

// A fixed start time, so every run builds the same history.
constexpr TimeMs kStart = 1'700'000'000'000;  // an ordinary wall-clock time
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A noisy random walk at ~100 samples/s with jitter, occasional NaN/INF, sign changes,
// status changes, link breaks and long pauses.
std::vector<Sample> RandomHistory(std::size_t count, unsigned seed) {
  // The fixed seed makes the history the same on every run. Each sample draws a roll from 0 to 999
  // that picks rare events. Roll 0 (0.1%) is a 60 s pause, and otherwise the step is 7 to 13 ms.
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0.0f, 0.5f);
  std::uniform_int_distribution<int> jitter(7, 13), percent(0, 999);
  std::vector<Sample> samples;
  TimeMs t = kStart;
  float level = 3.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const int roll = percent(rng);
    t += roll == 0 ? 60'000 : jitter(rng);
    level += noise(rng) * 0.1f;
    float value = level + noise(rng);
    // Rolls 1 to 3 inject NaN, infinity and a huge finite value. This lets the tests check that
    // min and max skip non-finite values while counts include them.
    if (roll == 1) value = kNaN;
    if (roll == 2) value = std::numeric_limits<float>::infinity();
    if (roll == 3) value = 1e30f;
    // The io bits change every 500 samples, so columns see mixed statuses. Rolls 4 and 5 add the
    // record flag and the break flag.
    auto status = static_cast<std::uint8_t>((i / 500) & kStatusIoBits);
    if (roll == 4) status |= kStatusRecord;
    if (roll == 5) status |= kStatusBreak;
    // raw is derived from value by -2.5x + 1, so the two channels differ and have opposite signs.
    // NaN stays NaN, and +inf becomes -inf.
    samples.push_back({t, value, value * -2.5f + 1.0f, status});
  }
  return samples;
}

void AppendAll(HistoryStore& store, const std::vector<Sample>& samples) {
  for (const Sample& s : samples) {
    if (s.status & kStatusBreak) store.markBreak();
    store.append(s.time, s.value, s.raw, static_cast<std::uint8_t>(s.status & ~kStatusBreak));
  }
}

float Of(const Sample& s, Channel channel) {
  return channel == Channel::Value ? s.value : s.raw;
}

// The columns counted sample by sample, with the store's column bounds.
std::vector<Column> BruteColumns(const std::vector<Sample>& samples, Channel channel, double t0,
                                 double t1, int columns) {
  std::vector<Column> out(columns);
  const double width = (t1 - t0) / columns;
  std::size_t at = 0;
  while (at < samples.size() && samples[at].time < t0) ++at;
  for (int i = 0; i < columns; ++i) {
    const double right = i + 1 == columns ? t1 : t0 + width * (i + 1);
    Column& c = out[i];
    // statusAnd starts with all bits set so the first sample defines it. An empty column resets it
    // to 0.
    c.statusAnd = 0xFF;
    float min = INFINITY, max = -INFINITY;
    for (; at < samples.size() && samples[at].time < right; ++at) {
      const Sample& s = samples[at];
      const float v = Of(s, channel);
      // first, last and the statuses include non-finite values. min and max take only finite ones,
      // and they become NaN when a column has none.
      if (c.count == 0) {
        c.first = v;
        c.breakBefore = s.status & kStatusBreak;
      }
      c.last = v;
      c.lastStatus = s.status;
      ++c.count;
      c.statusOr |= s.status;
      c.statusAnd &= s.status;
      if (std::isfinite(v)) {
        ++c.finite;
        min = std::min(min, v);
        max = std::max(max, v);
      }
    }
    if (c.count == 0) c.statusAnd = 0;
    c.min = c.finite ? min : kNaN;
    c.max = c.finite ? max : kNaN;
  }
  return out;
}

// Equal bit patterns, so -0 and +0 differ, or both NaN whatever their payload.
bool SameFloat(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

void ExpectSameColumns(const std::vector<Column>& got, const std::vector<Column>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    ASSERT_EQ(got[i].count, want[i].count);
    // Empty columns are compared by count only, because their other fields are unspecified.
    if (want[i].count == 0) continue;
    EXPECT_EQ(got[i].finite, want[i].finite);
    EXPECT_TRUE(SameFloat(got[i].min, want[i].min)) << got[i].min << " " << want[i].min;
    EXPECT_TRUE(SameFloat(got[i].max, want[i].max)) << got[i].max << " " << want[i].max;
    EXPECT_TRUE(SameFloat(got[i].first, want[i].first));
    EXPECT_TRUE(SameFloat(got[i].last, want[i].last));
    EXPECT_EQ(got[i].statusOr, want[i].statusOr);
    EXPECT_EQ(got[i].statusAnd, want[i].statusAnd);
    EXPECT_EQ(got[i].breakBefore, want[i].breakBefore);
    EXPECT_EQ(got[i].lastStatus, want[i].lastStatus);
  }
}

// The fixture builds the 300,000-sample history and its store once per suite, and every test in it
// only reads them. The span is about 3000 s of jittered spacing plus about 300 one-minute pauses.
// The static pointers exist because the suite hooks are static.
class HistoryStoreRandom : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    samples_ = new std::vector<Sample>(RandomHistory(300'000, 7));
    store_ = new HistoryStore;
    AppendAll(*store_, *samples_);
  }
  static void TearDownTestSuite() {
    delete store_;
    delete samples_;
  }
  static std::vector<Sample>* samples_;
  static HistoryStore* store_;
};
std::vector<Sample>* HistoryStoreRandom::samples_ = nullptr;
HistoryStore* HistoryStoreRandom::store_ = nullptr;

TEST_F(HistoryStoreRandom, EverySampleReadsBackBitForBit) {
  ASSERT_EQ(store_->size(), samples_->size());
  // The step 1 + i % 7 reads an irregular subset of indices (0, 1, 3, 7, 8, 10, ...), which keeps
  // the test fast.
  for (std::size_t i = 0; i < samples_->size(); i += 1 + i % 7) {
    const Sample got = store_->at(i);
    const Sample& want = (*samples_)[i];
    ASSERT_EQ(got.time, want.time) << i;
    ASSERT_TRUE(SameFloat(got.value, want.value)) << i;
    ASSERT_TRUE(SameFloat(got.raw, want.raw)) << i;
    ASSERT_EQ(got.status, want.status) << i;
  }
}

// Columns of one sample or less, of a few leaves and of many thousands of leaves; spans
// that start before the history and end after it; both channels.
TEST_F(HistoryStoreRandom, ColumnsMatchABruteForceCount) {
  const double first = static_cast<double>(store_->firstTime());
  const double last = static_cast<double>(store_->lastTime());
  struct Case {
    double t0, t1;
    int columns;
  };
  const Case cases[] = {
      {first + 5'000, first + 15'000, 1000},  // 10 s: about one sample per column
      {first + 12'345.5, first + 72'345.5, 997},
      {first + 600'000, first + 1'200'000, 1000},
      {first - 50'000, last + 50'000, 3000},  // the whole session and beyond
      {first + 0.5, last, 1500},              // 200 a column: exact bounds, leaves decoded
      {first, last + 1, 1},
      {first + 1'000'000, first + 1'000'003, 7},  // narrower than the sample spacing
  };
  for (const Case& c : cases) {
    for (Channel channel : {Channel::Value, Channel::Raw}) {
      SCOPED_TRACE(testing::Message()
                   << c.t0 - first << ".." << c.t1 - first << " / " << c.columns);
      std::vector<Column> got;
      // summarise refills the vector passed in, and columns is the count requested.
      store_->summarise(channel, c.t0, c.t1, c.columns, got);
      ExpectSameColumns(got, BruteColumns(*samples_, channel, c.t0, c.t1, c.columns));
    }
  }
}

// Columns of many leaves end at a leaf start: each column gains or loses less than a leaf,
// and no sample is lost or counted twice.
TEST_F(HistoryStoreRandom, WideColumnsMoveTheirBoundsByLessThanALeaf) {
  // The offset of 1234.5 ms puts t0 inside a leaf. With 30 columns, each column spans many leaves,
  // and the store ends such columns at leaf starts rather than at the exact bounds.
  const double t0 = static_cast<double>(store_->firstTime()) + 1234.5;
  const double t1 = static_cast<double>(store_->lastTime());
  std::vector<Column> got;
  store_->summarise(Channel::Value, t0, t1, 30, got);
  const std::vector<Column> want = BruteColumns(*samples_, Channel::Value, t0, t1, 30);
  // shift is the running difference between the store's counts and the exact counts. It must stay
  // below one leaf and end at 0. end walks through the samples the store has summarised, so each
  // column's lastStatus must be the status of sample end - 1. That shows no sample is skipped or
  // counted twice.
  std::int64_t shift = 0, total = 0;
  std::size_t end = 0;  // of the samples summarised so far
  while ((*samples_)[end].time < t0) ++end;
  for (std::size_t i = 0; i < got.size(); ++i) {
    shift += static_cast<std::int64_t>(got[i].count) - static_cast<std::int64_t>(want[i].count);
    EXPECT_LT(std::abs(shift), kLeafSize) << i;
    total += static_cast<std::int64_t>(want[i].count);
    end += got[i].count;
    if (got[i].count > 0) {
      EXPECT_EQ(got[i].lastStatus, (*samples_)[end - 1].status) << i;
    }
  }
  EXPECT_EQ(shift, 0);
  // statistics uses the exact bounds, so its count equals the exact total.
  EXPECT_EQ(store_->statistics(Channel::Value, t0, t1).count, static_cast<std::uint64_t>(total));
}

TEST_F(HistoryStoreRandom, StatisticsMatchABruteForceSum) {
  const double first = static_cast<double>(store_->firstTime());
  // The third span covers the whole history.
  for (auto [from, to] : {std::pair{0.0, 10'000.0}, {3'333.0, 400'000.0}, {-1.0, 1e12}}) {
    const double t0 = first + from, t1 = first + to;
    // count includes non-finite samples. The mean and standard deviation come from finite samples
    // only, with the sample deviation dividing by finite - 1. The reference uses two passes: the
    // mean first, then the squared deviations from it.
    double sum = 0, squares = 0, min = INFINITY, max = -INFINITY;
    std::uint64_t count = 0, finite = 0;
    for (const Sample& s : *samples_) {
      if (s.time < t0 || s.time >= t1) continue;
      ++count;
      if (!std::isfinite(s.value)) continue;
      ++finite;
      sum += s.value;
      min = std::min<double>(min, s.value);
      max = std::max<double>(max, s.value);
    }
    const double mean = sum / finite;
    for (const Sample& s : *samples_) {
      if (s.time >= t0 && s.time < t1 && std::isfinite(s.value)) {
        squares += (s.value - mean) * (s.value - mean);
      }
    }
    const SpanStatistics stats = store_->statistics(Channel::Value, t0, t1);
    EXPECT_EQ(stats.count, count);
    EXPECT_EQ(stats.finite, finite);
    EXPECT_EQ(stats.min, min);
    EXPECT_EQ(stats.max, max);
    // The tolerances are relative to the spread of the data, which the injected 1e30 values make
    // huge.
    EXPECT_NEAR(stats.mean, mean, 1e-5 * (max - min));
    EXPECT_NEAR(stats.standardDeviation, std::sqrt(squares / (finite - 1)),
                1e-5 * std::sqrt(squares / (finite - 1)));
  }
}

// Values alternate 99999 ± 0.25. The mean is exactly 99999, and the sample deviation is 0.25 *
// sqrt(100000 / 99999), about 0.2500013. Both must hold although the values are about 400,000
// times their spread.
TEST(HistoryStore, StatisticsStayExactFarFromZero) {
  HistoryStore store;
  for (int i = 0; i < 100'000; ++i) {
    store.append(kStart + i * 10, 99999.0f + ((i % 2) ? 0.25f : -0.25f), 0, 0);
  }
  const SpanStatistics stats = store.statistics(Channel::Value, kStart, kStart + 1e7);
  EXPECT_NEAR(stats.mean, 99999.0, 1e-6);
  EXPECT_NEAR(stats.standardDeviation, 0.25, 1e-5);
}

// One report far above a flat signal shows as the maximum of exactly one column at every
// zoom from 10 s to the whole day.
TEST(HistoryStore, ASpikeSurvivesEveryZoom) {
  HistoryStore store;
  // 1,080,000 samples 10 ms apart make 10,800,000 ms. The spike sits at 7,777,770 ms.
  constexpr int kSamples = 8'640'000 / 8;  // three hours at 100/s
  constexpr int kSpike = 777'777;
  for (int i = 0; i < kSamples; ++i) {
    store.append(kStart + i * 10, i == kSpike ? 500.0f : 1.0f, 2.0f, 0);
  }
  const double spikeTime = kStart + kSpike * 10.0;
  std::vector<Column> columns;
  for (double window : {1e4, 6e4, 6e5, 3.6e6, 2.88e7, 8.64e7}) {
    // Each window starts a third of its width before the spike, clamped to the first sample. For
    // the 1-day window that clamp applies, since spikeTime - 2.88e7 is earlier than kStart.
    const double t0 = std::max<double>(kStart, spikeTime - window / 3);
    store.summarise(Channel::Value, t0, t0 + window, 1000, columns);
    int spikes = 0;
    for (const Column& c : columns) spikes += c.count > 0 && c.max == 500.0f;
    EXPECT_EQ(spikes, 1) << "window " << window;
  }
}

// The first segment covers 0 to 9990 ms and the second 15,000 to 24,990 ms. So 1 s columns 0 to 9
// and 15 to 24 hold 100 samples each, columns 10 to 14 are empty, and only column 15 starts after
// the break.
TEST(HistoryStore, ABreakStartsASegmentAndSilenceLeavesEmptyColumns) {
  HistoryStore store;
  for (int i = 0; i < 1000; ++i) store.append(kStart + i * 10, 1, 1, 0);
  store.markBreak();  // link down for 5 s
  for (int i = 0; i < 1000; ++i) store.append(kStart + 15'000 + i * 10, 2, 2, 0);
  std::vector<Column> columns;
  store.summarise(Channel::Value, kStart, kStart + 25'000, 25, columns);  // 1 s each
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(columns[i].count, (i < 10 || i >= 15) ? 100u : 0u);
    EXPECT_EQ(columns[i].breakBefore, i == 15);
  }
  // Sample 1000 is the first after markBreak and carries the break flag. The flag is not carried
  // forward to sample 1001.
  EXPECT_EQ(store.at(1000).status & kStatusBreak, kStatusBreak);
  EXPECT_EQ(store.at(1001).status & kStatusBreak, 0);
  Sample before;
  ASSERT_TRUE(store.newestBefore(kStart + 12'000, before));  // in the break: the last one before it
  EXPECT_EQ(before.time, kStart + 9'990);
  // newestBefore is strict: a sample exactly at kStart does not count, so there is nothing before
  // kStart.
  EXPECT_FALSE(store.newestBefore(kStart, before));
}

// The clock set back an hour in the middle: the history keeps arrival order, later
// samples keep their spacing, and no time decreases.
TEST(HistoryStore, AClockSetBackKeepsOrderAndSpacing) {
  // The wall time jumps back an hour at sample 500 and forward at sample 1000. The store keeps
  // arrival order and never lets a time decrease. Sample 500 repeats the time of sample 499,
  // samples 501 to 999 keep 10 ms steps, and the step at sample 1000 is not checked.
  HistoryStore store;
  std::vector<TimeMs> wall;
  for (int i = 0; i < 500; ++i) wall.push_back(kStart + i * 10);
  for (int i = 0; i < 500; ++i) wall.push_back(kStart - 3'600'000 + i * 10);
  for (int i = 0; i < 500; ++i) wall.push_back(kStart + 7'200'000 + i * 10);  // and forward
  for (std::size_t i = 0; i < wall.size(); ++i) store.append(wall[i], float(i), 0, 0);
  for (std::size_t i = 0; i < wall.size(); ++i) {
    const Sample s = store.at(i);
    ASSERT_EQ(s.value, float(i));
    if (i > 0) {
      ASSERT_GE(s.time, store.at(i - 1).time);
    }
    if (i > 500 && i != 1000) {
      ASSERT_EQ(s.time - store.at(i - 1).time, 10) << i;
    }
  }
  EXPECT_EQ(store.at(500).time, store.at(499).time);
  const SpanStatistics all =
      store.statistics(Channel::Value, store.firstTime(), store.lastTime() + 1.0);
  EXPECT_EQ(all.count, wall.size());
}

// A small budget: the oldest chunks go, what is held stays exact, memory stays within it.
TEST(HistoryStore, AppendsAcrossTheBudgetDropTheOldestData) {
  // 400,000 samples into a 512 KiB store must exceed the budget and force drops.
  constexpr std::size_t kBudget = 512 * 1024;
  HistoryStore store(kBudget);
  const std::vector<Sample> samples = RandomHistory(400'000, 3);
  std::size_t peak = 0;
  for (const Sample& s : samples) {
    store.append(s.time, s.value, s.raw, s.status);
    // The budget must hold after every append, not only at the end, so the peak is tracked.
    peak = std::max(peak, store.memoryBytes());
  }
  EXPECT_LE(peak, kBudget);
  ASSERT_GT(store.droppedCount(), 0u);
  // Drops come in whole chunks of kLeavesPerChunk * kLeafSize samples, and the oldest go first. So
  // dropped + held is the total, and the first time held is the time of the first sample not
  // dropped.
  EXPECT_EQ(store.droppedCount() % (HistoryStore::kLeavesPerChunk * kLeafSize), 0u);
  EXPECT_EQ(store.size() + store.droppedCount(), samples.size());
  EXPECT_EQ(store.firstTime(), samples[store.droppedCount()].time);

  const std::vector<Sample> held(samples.begin() + store.droppedCount(), samples.end());
  const double t0 = static_cast<double>(samples.front().time);
  const double t1 = static_cast<double>(samples.back().time) + 1;
  std::vector<Column> got;
  // The span includes the dropped time, and only held samples may appear in it.
  store.summarise(Channel::Raw, t0, t1, 640, got);
  ExpectSameColumns(got, BruteColumns(held, Channel::Raw, t0, t1, 640));
  EXPECT_EQ(store.statistics(Channel::Raw, t0, t1).count, held.size());
}

TEST(HistoryStore, EmptyAndDegenerateQueries) {
  HistoryStore store;
  std::vector<Column> columns;
  // An empty store still yields the requested 10 columns, all empty.
  store.summarise(Channel::Value, 0, 1000, 10, columns);
  EXPECT_EQ(columns.size(), 10u);
  EXPECT_EQ(store.statistics(Channel::Value, 0, 1000).count, 0u);
  Sample nearest;
  EXPECT_FALSE(store.nearest(5, nearest));

  store.append(kStart, 1, 1, 0);
  store.append(kStart + 10, 2, 2, 0);
  // A reversed span gives only empty columns, and zero columns gives an empty vector.
  store.summarise(Channel::Value, kStart + 100, kStart, 10, columns);  // reversed span
  for (const Column& c : columns) EXPECT_EQ(c.count, 0u);
  store.summarise(Channel::Value, kStart, kStart + 100, 0, columns);
  EXPECT_TRUE(columns.empty());
  // kStart + 6 is 4 ms from the second sample and 6 ms from the first, so the second (value 2) is
  // nearest. A time far before the history gives the first sample.
  ASSERT_TRUE(store.nearest(kStart + 6, nearest));
  EXPECT_EQ(nearest.value, 2);
  ASSERT_TRUE(store.nearest(kStart - 1e9, nearest));
  EXPECT_EQ(nearest.value, 1);
  store.clear();
  EXPECT_TRUE(store.empty());
}

}  // namespace
}  // namespace kl::trend
