// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/RecordedFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "acquisition/core/LogFormat.h"
#include "acquisition/core/LogRecord.h"
#include "trend/core/AxisTicks.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kl::trend {
namespace {

namespace fs = std::filesystem;
using acquisition::BuildLogRecord;
using acquisition::LocalTimestamp;
using acquisition::RecordColumns;

// Each test gets its own temporary folder, named from a random number and the test name, and
// removed in TearDown.
class RecordedFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) /
           ("kl_trend_" + std::to_string(std::random_device()()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps the line ends exactly as given. The temporary stream is flushed and closed
  // at the end of its statement, before the path is returned.
  std::string Write(const std::string& bytes) {
    const std::string path = (dir_ / "data.csv").string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// Turns a local timestamp into epoch milliseconds with mktime. tm_isdst = -1 lets the system
// decide whether daylight saving applies.
TimeMs LocalMs(const LocalTimestamp& t) {
  std::tm broken{};
  broken.tm_year = t.year - 1900;
  broken.tm_mon = t.month - 1;
  broken.tm_mday = t.day;
  broken.tm_hour = t.hour;
  broken.tm_min = t.minute;
  broken.tm_sec = t.second;
  broken.tm_isdst = -1;
  return static_cast<TimeMs>(std::mktime(&broken)) * 1000 + t.millisecond;
}

// Every combination of the four column check boxes, with either separator and either line
// end, in lines made by the program's own record writer.
TEST_F(RecordedFileTest, ReadsEveryColumnCombinationBothSeparatorsAndLineEnds) {
  // The four bits of mask choose the four columns. Together with 2 separators and 2 line ends this
  // makes 64 files of 300 lines each.
  for (int mask = 0; mask < 16; ++mask) {
    for (const char* separator : {".", ","}) {
      for (bool crlf : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << "columns " << mask << " sep " << separator << (crlf ? " CRLF" : " LF"));
        const RecordColumns columns{(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0,
                                    (mask & 8) != 0};
        std::string bytes;
        std::vector<LocalTimestamp> when;
        for (int i = 0; i < 300; ++i) {
          // Seconds and minutes advance with i, and the milliseconds (i * 37) % 1000 vary, so each
          // dated line has its own time.
          LocalTimestamp t{2026, 3, 5, 9, 5 + i / 60, i % 60, (i * 37) % 1000};
          when.push_back(t);
          std::string line = BuildLogRecord(columns, t, 1000 + i, -12.5f + i * 0.25f + 1e-3f, 3,
                                            separator, static_cast<std::uint8_t>(i & 3));
          // The writer's line ends in CR LF. Erasing the character before the last leaves LF only.
          if (!crlf) line.erase(line.size() - 2, 1);
          bytes += line;
        }
        HistoryStore store;
        const ReadResult result = ReadRecordedFile(Write(bytes), store, {});
        ASSERT_EQ(result.error, "");
        EXPECT_EQ(result.lines, 300u);
        EXPECT_EQ(result.damaged, 0u);
        ASSERT_EQ(store.size(), 300u);
        for (int i = 0; i < 300; ++i) {
          const Sample s = store.at(i);
          ASSERT_NEAR(s.value, -12.5 + i * 0.25 + 1e-3, 1e-6) << i;
          // The file has a single value column, so raw must equal value.
          EXPECT_EQ(s.raw, s.value);
          // The status comes only from written output columns, and otherwise it is 0.
          EXPECT_EQ(s.status, columns.outputs ? (i & 3) : 0) << i;
          if (columns.date && columns.time) {
            EXPECT_EQ(s.time, LocalMs(when[i])) << i;
          }
        }
        // A time column decides the basis: with a date it is DateAndTime, and without a date it is
        // TimeOfDay. A date without a time gives Sequence.
        const TimeBasis basis = columns.time
                                    ? (columns.date ? TimeBasis::DateAndTime : TimeBasis::TimeOfDay)
                                    : TimeBasis::Sequence;
        EXPECT_EQ(result.basis, basis);
      }
    }
  }
}

// Columns are recognised by the form of their text, not by position. A lone number is the value, a
// first integer before it is the record number, HI/LO fields are outputs, and a comma decimal
// point is accepted. "---" still counts as a present column.
TEST(RecordedLine, RecognisesColumnsFromTheirText) {
  struct Case {
    const char* line;
    bool date, time, number, outputs;
    float value;
  };
  const Case cases[] = {
      {"7;", false, false, false, false, 7},
      {"-7,5;", false, false, false, false, -7.5f},
      {"12;-7.5;", false, false, true, false, -7.5f},
      {"1.23457E6;HI;LO;", false, false, false, true, 1.23457e6f},
      {"5-3-2026;9:5:7:42;12;7;HI;LO;", true, true, true, true, 7},
      {"0:0:0:0;---;3,000;---;LO;", false, true, true, true, 3},
      {"5-3-2026;NAN;", true, false, false, false, NAN},
      {"-INF;", false, false, false, false, -INFINITY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RecordedLine line;
    ASSERT_TRUE(ParseRecordedLine(c.line, line));
    EXPECT_EQ(line.hasDate, c.date);
    EXPECT_EQ(line.hasTime, c.time);
    EXPECT_EQ(line.hasNumber, c.number);
    EXPECT_EQ(line.hasOutputs, c.outputs);
    if (std::isnan(c.value)) {
      EXPECT_TRUE(std::isnan(line.value));
    } else {
      EXPECT_EQ(line.value, c.value);
    }
  }
  // Rejected cases: no field terminator, a lone output, a date without a value, malformed or mixed
  // decimal points, too many values, day 32, hour 24, a three-part time, a trailing space, an
  // unknown output word, and too many fields.
  for (const char* bad : {"", "7", ";", "7;HI;", "---;", "5-3-2026;", "1.2.3;", "1,5.0;",
                          "7;7;7;7;7;", "32-1-2026;7;", "24:0:0:0;7;", "9:5:7;7;", "7 ;",
                          "7;HI;XX;", "a;b;c;d;e;f;g;h;i;", "1;2;3;4;5;6;7;8;9;"}) {
    RecordedLine line;
    EXPECT_FALSE(ParseRecordedLine(bad, line)) << bad;
  }
}

// Each line the writer makes reads back field for field, and so does a line in which the
// writer had to put its stand-in for a column it could not produce.
TEST(RecordedLine, ReadsBackWhatTheWriterWrote) {
  struct Case {
    float value;
    unsigned decimals;
    const char* separator;
    std::uint8_t outputs;
    int standIn;  // the column replaced by the writer's stand-in: 2 number, 4 PK1, 5 PK2
  };
  const Case cases[] = {
      {-7.25f, 2, ".", 0x00, -1}, {7.25f, 3, ",", 0x03, -1}, {1234570.0f, 1, ",", 0x01, -1},
      {0.5f, 1, ".", 0x02, 2},    {-3.0f, 0, ",", 0x03, 4},  {42.125f, 3, ".", 0x03, 5},
  };
  const LocalTimestamp when{2026, 3, 5, 9, 5, 7, 42};
  for (const Case& c : cases) {
    std::string line = BuildLogRecord({}, when, 12, c.value, c.decimals, c.separator, c.outputs);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with(acquisition::logformat::kLineEnd));
    line.resize(line.size() - acquisition::logformat::kLineEnd.size());
    std::uint8_t outputs = c.outputs;
    if (c.standIn >= 0) {
      std::size_t start = 0;
      // Skips standIn separators to find the start of that field, counting from 0 as date, time,
      // number, value, PK1, PK2. The field and its ';' are then replaced by kMissingColumn. A
      // replaced relay column must read as off, and a replaced number as -1.
      for (int column = 0; column < c.standIn; ++column) start = line.find(';', start) + 1;
      line.replace(start, line.find(';', start) + 1 - start, acquisition::kMissingColumn);
      if (c.standIn >= 4) outputs &= c.standIn == 4 ? ~device::kIoRelay1 : ~device::kIoRelay2;
    }
    RecordedLine read;
    ASSERT_TRUE(ParseRecordedLine(line, read));
    EXPECT_TRUE(read.hasDate && read.hasTime && read.hasNumber && read.hasOutputs);
    EXPECT_EQ(std::tie(read.day, read.month, read.year), std::tie(when.day, when.month, when.year));
    EXPECT_EQ(std::tie(read.hour, read.minute, read.second, read.millisecond),
              std::tie(when.hour, when.minute, when.second, when.millisecond));
    EXPECT_EQ(read.number, c.standIn == 2 ? -1 : 12);
    EXPECT_FLOAT_EQ(read.value, c.value);
    EXPECT_EQ(read.outputs, outputs);
    // Values of 1e6 and above are written in exponent form (as in "1.23457E6;"), so their decimals
    // and separator cannot be read back. With 0 decimals the separator reads as 0.
    if (std::abs(c.value) < 1e6f) {
      EXPECT_EQ(read.decimals, c.decimals);
      EXPECT_EQ(read.separator, c.decimals > 0 ? c.separator[0] : 0);
    }
  }
}

TEST_F(RecordedFileTest, DamagedLinesAreCountedAndTheRestIsKept) {
  const std::string bytes =
      "1;\r\n"
      "garbage\r\n"
      "2;\r\n"
      "\r\n"
      "3;HI;\r\n"
      "4;\r\n" +
      std::string(5000, 'x') +
      "\r\n"               // longer than any record
      "5-3-2026;9:5:7:4";  // cut off while being written
  HistoryStore store;
  const ReadResult result = ReadRecordedFile(Write(bytes), store, {});
  EXPECT_EQ(result.lines, 8u);
  EXPECT_EQ(result.records, 3u);
  EXPECT_EQ(result.damaged, 5u);
  EXPECT_EQ(result.firstDamaged, (std::vector<std::uint64_t>{2, 4, 5, 7, 8}));
  ASSERT_EQ(store.size(), 3u);
  EXPECT_EQ(store.at(2).value, 4.0f);
}

// The columns change in the middle of the file, and a file without dates runs past
// midnight: times keep going forward.
TEST_F(RecordedFileTest, ColumnsChangingMidFileAndMidnightWithoutDates) {
  const std::string bytes =
      "23:59:59:500;1;\r\n"
      "0:0:0:500;2;\r\n"
      "0:0:1:500;17;3;HI;HI;\r\n";
  HistoryStore store;
  ReadOptions options;
  // Undated lines take this day. The second line's clock wraps past midnight, so it moves to the
  // next day, 1000 ms after the first.
  options.undatedDay = {2026, 3, 5};
  const ReadResult result = ReadRecordedFile(Write(bytes), store, options);
  ASSERT_EQ(store.size(), 3u);
  EXPECT_EQ(result.basis, TimeBasis::TimeOfDay);
  EXPECT_EQ(store.at(0).time, LocalMs({2026, 3, 5, 23, 59, 59, 500}));
  EXPECT_EQ(store.at(1).time - store.at(0).time, 1000);
  EXPECT_EQ(store.at(2).time - store.at(1).time, 1000);
  // The third line adds the number and output columns mid-file. HI;HI sets both relays.
  EXPECT_EQ(store.at(2).status, device::kIoRelay1 | device::kIoRelay2);
}

TEST_F(RecordedFileTest, EmptyAndMissingFiles) {
  HistoryStore store;
  // An empty file is not an error: it has 0 lines and no time basis. A missing file sets an error
  // and adds nothing to the store.
  const ReadResult empty = ReadRecordedFile(Write(""), store, {});
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.lines, 0u);
  EXPECT_EQ(empty.basis, TimeBasis::None);
  const ReadResult missing = ReadRecordedFile((dir_ / "none.csv").string(), store, {});
  EXPECT_NE(missing.error, "");
  EXPECT_TRUE(store.empty());
}

// Records alternating between the earliest and the latest date a line may carry: the
// first step forward is kept, every step back beyond the offset's bound is drawn at the
// time before it, so no time runs away, memory stays within the budget, and the axis of
// the whole span still gets a handful of ticks.
TEST_F(RecordedFileTest, DatesJumpingAcrossMillenniaNeitherRunAwayNorGrow) {
  std::string bytes;
  // Even lines carry the earliest date and odd lines the latest, each with value i % 7.
  for (int i = 0; i < 60'000; ++i) {
    bytes += i % 2 == 0 ? "1-1-1900;0:0:0:0;" : "31-12-9999;23:59:59:999;";
    bytes += std::to_string(i % 7) + ";\n";
  }
  HistoryStore store;
  const ReadResult result = ReadRecordedFile(Write(bytes), store, {});
  ASSERT_EQ(result.records, 60'000u);
#ifndef _WIN32  // Windows' mktime takes no year before 1970 nor after 3000
  const TimeMs first = LocalMs({1900, 1, 1, 0, 0, 0, 0});
  const TimeMs last = LocalMs({9999, 12, 31, 23, 59, 59, 999});
  EXPECT_EQ(store.at(0).time, first);
  EXPECT_EQ(store.at(1).time, last);
  EXPECT_EQ(store.lastTime(), last);
#endif
  // From the third record on, every step back must land at or after the previous time.
  for (std::uint64_t i = 1; i < store.size(); ++i)
    ASSERT_GE(store.at(i).time, store.at(i - 1).time);
  EXPECT_LE(store.memoryBytes(), store.budgetBytes());
  const TimeTicks ticks = NiceTimeTicks(static_cast<double>(store.firstTime()),
                                        static_cast<double>(store.lastTime()), 6, 0);
  // The 2 to 7 ticks are maxCount 6 plus one.
  EXPECT_GE(ticks.times.size(), 2u);
  EXPECT_LE(ticks.times.size(), 7u);
}

#ifndef _WIN32
// A FIFO without a writer, a folder and a character device are refused at once (opening
// the FIFO for reading would wait for a writer).
TEST_F(RecordedFileTest, OnlyRegularFilesAreReadAndNothingElseBlocks) {
  // A FIFO with no writer. Opening it for reading in blocking mode would wait.
  const std::string fifo = (dir_ / "pipe.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, dir_.string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    // The read runs on its own thread with a 20 s limit, so a blocked reader fails the test
    // instead of hanging it.
    auto reading = std::async(std::launch::async, [path] {
      HistoryStore store;
      return ReadRecordedFile(path, store, {});
    });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // A non-blocking write open succeeds only while a reader has the FIFO open. It lets a
      // blocked read open return so the thread can be joined.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
      reading.wait();
      if (writer >= 0) ::close(writer);
      FAIL() << "the reader blocked";
    }
    const ReadResult result = reading.get();
    // The FIFO, the folder and /dev/zero must all be refused with kNotARegularFile and no records.
    EXPECT_EQ(result.error, kNotARegularFile);
    EXPECT_EQ(result.records, 0u);
  }
}
#endif

// A 2 GB file (records, then a sparse hole of zero bytes) is cancelled after the first
// block: the reader stops without reading the rest.
TEST_F(RecordedFileTest, ACancelledTwoGigabyteFileStopsAtOnce) {
  std::string records;
  // About 100,000 lines of some 25 to 29 bytes, close to 3 MB of records.
  for (int i = 0; i < 100'000; ++i) records += "5-3-2026;9:5:7:42;" + std::to_string(i) + ";7;\r\n";
  const std::string path = Write(records);
  constexpr std::uintmax_t kSize = std::uintmax_t{2} << 30;
  // Extending to 2 GiB fills the rest with zero bytes.
  fs::resize_file(path, kSize);

  std::atomic<bool> cancel{false};
  std::uint64_t reportedTotal = 0, reportedDone = 0;
  ReadOptions options;
  options.cancel = &cancel;
  // The first progress report sets cancel. The total it reports must be the full file size, and
  // the done count must be under 8 MiB, so reading stopped after the first block.
  options.progress = [&](std::uint64_t done, std::uint64_t total) {
    reportedDone = done;
    reportedTotal = total;
    cancel = true;
  };
  HistoryStore store;
  const ReadResult result = ReadRecordedFile(path, store, options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(reportedTotal, static_cast<std::uint64_t>(kSize));
  EXPECT_LT(reportedDone, std::uint64_t{8} << 20);
  EXPECT_GT(store.size(), 0u);
  EXPECT_LT(store.size(), 100'000u);
}

// An endless stream of records stops when cancelled between blocks.
TEST(RecordedStream, AnEndlessStreamStopsWhenCancelled) {
  // The buffer repeats one record without end. The get area excludes the array's terminating NUL,
  // and each underflow rewinds it to the start.
  class Endless : public std::streambuf {
   public:
    Endless() { setg(line_, line_, line_ + sizeof line_ - 1); }

   protected:
    int_type underflow() override {
      setg(line_, line_, line_ + sizeof line_ - 1);
      return traits_type::to_int_type(line_[0]);
    }

   private:
    char line_[sizeof "1,5;HI;LO;\r\n"] = "1,5;HI;LO;\r\n";
  } source;
  std::istream in(&source);
  std::atomic<bool> cancel{false};
  int blocks = 0;
  ReadOptions options;
  options.cancel = &cancel;
  // Cancel is set on the third progress report, and the test checks that exactly three reports
  // came.
  options.progress = [&](std::uint64_t, std::uint64_t) { cancel = ++blocks == 3; };
  HistoryStore store;
  // A total of 0 gives the reader no size to report against.
  const ReadResult result = ReadRecorded(in, 0, store, options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(result.damaged, 0u);
  EXPECT_EQ(result.records, store.size());
  // More than 200,000 records must be read before the cancel, none of them damaged, and every one
  // must be stored.
  EXPECT_GT(result.records, 200'000u);
}

}  // namespace
}  // namespace kl::trend
