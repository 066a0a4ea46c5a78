// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend/core/RecordedFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <filesystem>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "acquisition/core/LogFormat.h"
#include "configuration/core/ValueFormat.h"

namespace kl::trend {
namespace {

namespace logformat = acquisition::logformat;

// Each call to the reader asks for up to this many bytes; progress is reported and cancel checked
// once per block, and the block buffer is allocated once at this size.
constexpr std::size_t kBlockBytes = 1 << 20;
// The fullest record has six columns (date, time, number, value, PK1, PK2), so a line with a ninth
// column is rejected while splitting.
constexpr int kMaxFields = 8;
constexpr TimeMs kMsPerSecond = 1000;
constexpr TimeMs kMsPerHour = 3600 * kMsPerSecond;
constexpr TimeMs kMsPerDay = 24 * kMsPerHour;

// Digits only, no sign, at most 9 of them.
bool ParseUnsigned(std::string_view text, int& out) {
  // Nine digits keep v below 10^9, so v * 10 + digit cannot overflow an int; an empty text is not
  // a number.
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + (ch - '0');
  }
  out = v;
  return true;
}

// `count` unsigned numbers separated by `mark`, e.g. "5-3-2026" or "9:5:7:42".
template <int N>
bool ParseGroup(std::string_view text, char mark, int (&out)[N]) {
  for (int i = 0; i < N; ++i) {
    // Every part but the last ends at the next mark and the last takes the rest: "9:5:7:42" gives
    // 9, 5, 7, 42, while "9:5:7:4:2" leaves "4:2" for the last part, which ParseUnsigned refuses,
    // and a missing mark gives npos.
    const std::size_t end = i + 1 < N ? text.find(mark) : text.size();
    if (end == std::string_view::npos || !ParseUnsigned(text.substr(0, end), out[i])) return false;
    text.remove_prefix(i + 1 < N ? end + 1 : end);
  }
  return true;
}

bool ParseDate(std::string_view text, RecordedLine& line) {
  int parts[3];
  if (!ParseGroup(text, logformat::kDateMark, parts)) return false;
  line.day = parts[0];
  line.month = parts[1];
  line.year = parts[2];
  return line.day >= 1 && line.day <= 31 && line.month >= 1 && line.month <= 12 &&
         line.year >= 1900 && line.year <= 9999;
}

bool ParseTime(std::string_view text, RecordedLine& line) {
  int parts[4];
  if (!ParseGroup(text, logformat::kTimeMark, parts)) return false;
  line.hour = parts[0];
  line.minute = parts[1];
  line.second = parts[2];
  line.millisecond = parts[3];
  // ParseUnsigned already rules out negatives, so only upper bounds are checked; second 60 lets a
  // leap second through.
  return line.hour <= 23 && line.minute <= 59 && line.second <= 60 && line.millisecond <= 999;
}

// The value as value formatting writes it: fixed or "1.23457E6" with "." or ",", or
// NAN, INF, -INF.
bool ParseValue(std::string_view text, float& out, RecordedLine& line) {
  using configuration::kInfinityText;
  // The special texts are matched whole before the character check, which would refuse their
  // letters.
  if (text == configuration::kNotANumberText) {
    return out = std::numeric_limits<float>::quiet_NaN(), true;
  }
  if (text == kInfinityText) return out = std::numeric_limits<float>::infinity(), true;
  if (text == configuration::kMinusInfinityText) {
    return out = -std::numeric_limits<float>::infinity(), true;
  }
  // The value is copied so that ',' can become '.', the only decimal point std::from_chars reads;
  // the size check keeps the copy inside the buffer.
  char buffer[kMaxLineLength];
  if (text.empty() || text.size() > sizeof buffer) return false;
  int separators = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const bool allowed = (ch >= '0' && ch <= '9') || ch == '-' || ch == '+' || ch == 'E' ||
                         ch == 'e' || ch == '.' || ch == ',';
    if (!allowed) return false;
    if (ch == '.' || ch == ',') ++separators;
    buffer[i] = ch == ',' ? '.' : ch;
  }
  // Two separators, as in "1.234,5", are not a value.
  if (separators > 1) return false;
  const std::size_t point = text.find_first_of(".,");
  // Decimals are counted only in the fixed form: "7,250" has the separator at 1 and size 5, so 5 -
  // 1 - 1 = 3 decimals and separator ','.
  if (point != std::string_view::npos && text.find_first_of("Ee") == std::string_view::npos) {
    line.decimals = static_cast<unsigned>(text.size() - point - 1);
    line.separator = text[point];
  }
  double value = 0;
  const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
  // The whole text must be consumed, so "1-2" (stops after "1") or a lone "-" fails.
  if (error != std::errc{} || end != buffer + text.size()) return false;
  out = static_cast<float>(value);
  return true;
}

// Only the on text sets the relay bit; off and the no-value text are accepted with the bit left
// clear, and any other text rejects the line.
bool ParseRelay(std::string_view text, std::uint8_t bit, std::uint8_t& outputs) {
  if (text == logformat::kOutputOn) outputs |= bit;
  return text == logformat::kOutputOn || text == logformat::kOutputOff ||
         text == logformat::kNoValue;
}

// Digits and the date's marks only, starting with a digit: a negative value starts with "-".
bool IsDate(std::string_view text) {
  // The trailing '\0' makes this a C string, which find_first_not_of takes as the set of allowed
  // characters.
  constexpr char kDateCharacters[] = {
      '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', logformat::kDateMark, '\0'};
  return !text.empty() && text.front() >= '0' && text.front() <= '9' &&
         text.find(logformat::kDateMark) != std::string_view::npos &&
         text.find_first_not_of(kDateCharacters) == std::string_view::npos;
}

}  // namespace

bool ParseRecordedLine(std::string_view text, RecordedLine& line) {
  // Resetting first means a rejected line leaves no fields from an earlier parse.
  line = RecordedLine{};
  // Every column ends in ";", so the text must, and the pieces before each ";" are columns.
  if (text.empty() || text.back() != logformat::kColumnEnd) return false;
  std::string_view fields[kMaxFields];
  int count = 0;
  while (!text.empty()) {
    // Because the text ends in the column end, each find succeeds and the last remove_prefix
    // empties the text; ";;" yields an empty column, which later parsing rejects.
    const std::size_t end = text.find(logformat::kColumnEnd);
    if (count == kMaxFields) return false;
    fields[count++] = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  int at = 0;
  // Date must come before time; the time column is recognised only by containing the time mark.
  if (at < count && IsDate(fields[at])) {
    if (!ParseDate(fields[at++], line)) return false;
    line.hasDate = true;
  }
  if (at < count && fields[at].find(logformat::kTimeMark) != std::string_view::npos) {
    if (!ParseTime(fields[at++], line)) return false;
    line.hasTime = true;
  }
  // What is left: value, or number;value, each optionally followed by PK1;PK2.
  const int left = count - at;
  // Left 1 is value; 2 number;value; 3 value;PK1;PK2; 4 number;value;PK1;PK2.
  line.hasOutputs = left >= 3;
  line.hasNumber = left == 2 || left == 4;
  if (left < 1 || left > 4) return false;
  if (line.hasNumber) {
    const std::string_view number = fields[at++];
    int value = 0;
    // A written "-1" also gives -1, so the number alone cannot tell it from the no-value text.
    if (number == logformat::kNoValue) {
      line.number = -1;
    } else if (number.size() > 1 && number[0] == '-' && ParseUnsigned(number.substr(1), value)) {
      line.number = -static_cast<std::int64_t>(value);
    } else if (ParseUnsigned(number, value)) {
      line.number = value;
    } else {
      return false;
    }
  }
  if (!ParseValue(fields[at++], line.value, line)) return false;
  if (line.hasOutputs) {
    if (!ParseRelay(fields[at++], device::kIoRelay1, line.outputs)) return false;
    if (!ParseRelay(fields[at++], device::kIoRelay2, line.outputs)) return false;
  }
  return true;
}

namespace {

// Local date and time to ms since the epoch. mktime is slow, so the start of the hour is
// kept for the next record (records of one hour share it); DST changes at hour boundaries.
class LocalClockConverter {
 public:
  TimeMs toEpochMs(int year, int month, int day, int hour, int minute, int second, int ms) {
    // Month stays below 13, day below 32 and hour below 24, so this mixed-radix key is distinct
    // for each hour: 2026-3-5 hour 9 gives ((2026*13+3)*32+5)*24+9 = 20230017.
    const long key = ((static_cast<long>(year) * 13 + month) * 32 + day) * 24 + hour;
    if (key != key_) {
      std::tm broken{};
      broken.tm_year = year - 1900;
      broken.tm_mon = month - 1;
      broken.tm_mday = day;
      broken.tm_hour = hour;
      // -1 lets mktime work out from the local rules whether daylight saving applies.
      broken.tm_isdst = -1;
      hourStart_ = static_cast<TimeMs>(std::mktime(&broken)) * kMsPerSecond;
      key_ = key;
    }
    // Within the cached hour the rest is plain arithmetic: 9:05:07.042 gives hourStart_ +
    // (5*60+7)*1000 + 42 = hourStart_ + 307042.
    return hourStart_ + (minute * 60 + second) * kMsPerSecond + ms;
  }

 private:
  // Real keys are never negative, so the first call always runs mktime.
  long key_ = -1;
  TimeMs hourStart_ = 0;
};

// Takes each line ReadBlocks finds, counts it, parses it and appends a record to the store,
// keeping the time state that undated or untimed lines need; the store, options and result must
// outlive it.
class RecordSink {
 public:
  RecordSink(HistoryStore& store, const ReadOptions& options, ReadResult& result)
      : store_(store), options_(options), result_(result) {}

  void line(std::string_view text, bool tooLong) {
    ++result_.lines;
    // ReadBlocks has already cut the LF, so dropping a trailing CR makes CR LF and LF lines equal.
    if (!text.empty() && text.back() == logformat::kLineEnd.front()) text.remove_suffix(1);
    RecordedLine line;
    if (tooLong || !ParseRecordedLine(text, line)) {
      ++result_.damaged;
      if (result_.firstDamaged.size() < kMaxReportedDamagedLines) {
        // result_.lines is already incremented, so the reported numbers count from 1.
        result_.firstDamaged.push_back(result_.lines);
      }
      return;
    }
    const TimeMs time = timeOf(line);
    // The file holds one value, so it fills both value arguments of the sample.
    store_.append(time, line.value, line.value, line.outputs);
    result_.valueDecimals = std::max(result_.valueDecimals, line.decimals);
    if (line.separator != 0) result_.valueSeparator = line.separator;
    previous_ = time;
    ++result_.records;
  }

 private:
  TimeMs timeOf(const RecordedLine& line) {
    if (line.hasDate && line.hasTime) {
      result_.basis = TimeBasis::DateAndTime;
      return clock_.toEpochMs(line.year, line.month, line.day, line.hour, line.minute, line.second,
                              line.millisecond);
    }
    if (line.hasTime) {
      result_.basis = TimeBasis::TimeOfDay;
      const TimeMs ofDay =
          ((line.hour * 60 + line.minute) * 60 + line.second) * kMsPerSecond + line.millisecond;
      // Midnight passed when the time of day falls back by more than half a day; a smaller
      // step back is the clock set back, and the history keeps the order.
      if (hadTimeOfDay_ && ofDay + kMsPerDay / 2 < lastOfDay_) ++dayCount_;
      hadTimeOfDay_ = true;
      lastOfDay_ = ofDay;
      const CalendarDay& d = options_.undatedDay;
      // Days are added as whole 24-hour spans from the local midnight of undatedDay.
      return clock_.toEpochMs(d.year, d.month, d.day, 0, 0, 0, 0) + dayCount_ * kMsPerDay + ofDay;
    }
    result_.basis = TimeBasis::Sequence;
    // Only the first record uses its date; later ones step one second from previous_, which may
    // come from a line with another basis.
    if (result_.records == 0 && line.hasDate) {
      return clock_.toEpochMs(line.year, line.month, line.day, 0, 0, 0, 0);
    }
    return result_.records == 0 ? 0 : previous_ + kMsPerSecond;
  }

  HistoryStore& store_;
  const ReadOptions& options_;
  ReadResult& result_;
  LocalClockConverter clock_;
  TimeMs previous_ = 0;
  bool hadTimeOfDay_ = false;
  TimeMs lastOfDay_ = 0;
  TimeMs dayCount_ = 0;
};

// Reads blocks through `read` (bytes read, 0 at the end; `failed` set on an error) until
// the end, an error or a cancel.
ReadResult ReadBlocks(const std::function<std::size_t(char*, std::size_t, bool&)>& read,
                      std::uint64_t totalBytes, HistoryStore& store, const ReadOptions& options) {
  ReadResult result;
  RecordSink sink(store, options, result);
  std::vector<char> block(kBlockBytes);
  std::string carry;      // the start of a line that continues in the next block
  bool skipping = false;  // inside a line already known to be too long
  bool failed = false;
  std::uint64_t done = 0;
  while (!failed) {
    // Cancel is checked before each read, so a cancelled read returns the records appended so far.
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
      result.cancelled = true;
      return result;
    }
    const std::size_t got = read(block.data(), block.size(), failed);
    if (got == 0) break;
    done += got;
    const char* p = block.data();
    const char* const end = p + got;
    while (p < end) {
      // Only the LF is searched for; a CR before it is left in the line for RecordSink to drop.
      const char* newline =
          static_cast<const char*>(std::memchr(p, logformat::kLineEnd.back(), end - p));
      const char* lineEnd = newline != nullptr ? newline : end;
      if (!skipping) {
        // A line counts as too long once its collected part exceeds kMaxLineLength plus one byte
        // for a CR; the rest of it is skipped up to its LF and it is reported once as damaged.
        if (carry.size() + (lineEnd - p) > kMaxLineLength + 1) {  // + 1 for a CR
          skipping = true;
          carry.clear();
        } else if (newline != nullptr && carry.empty()) {
          sink.line(std::string_view(p, lineEnd - p), false);
        } else {
          carry.append(p, lineEnd);
          if (newline != nullptr) {
            sink.line(carry, false);
            carry.clear();
          }
        }
      }
      // This also reports a line that became too long in the piece that holds its own LF.
      if (newline != nullptr && skipping) {
        sink.line({}, true);
        skipping = false;
      }
      p = newline != nullptr ? newline + 1 : end;
    }
    // The total is raised to done so progress never shows more done than total, as when the size
    // is unknown (0) or the file grew.
    if (options.progress) options.progress(done, std::max(done, totalBytes));
  }
  // On a read error the records read so far stay in the store and the pending line is still
  // handled below.
  if (failed) result.error = "read error";
  if (skipping) {
    sink.line({}, true);
  } else if (!carry.empty()) {
    sink.line(carry, false);  // the last line has no line end
  }
  return result;
}

ReadResult ErrorResult(std::string error) {
  ReadResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

ReadResult ReadRecorded(std::istream& in, std::uint64_t totalBytes, HistoryStore& store,
                        const ReadOptions& options) {
  return ReadBlocks(
      [&in](char* buffer, std::size_t size, bool& failed) {
        // A short read at the end sets failbit, so the next call returns 0 and ends the loop; only
        // bad() counts as an error, so reaching the end is not one.
        if (!in) return std::size_t{0};
        in.read(buffer, static_cast<std::streamsize>(size));
        failed = in.bad();
        return static_cast<std::size_t>(in.gcount());
      },
      totalBytes, store, options);
}

#ifdef _WIN32
ReadResult ReadRecordedFile(const std::string& path, HistoryStore& store,
                            const ReadOptions& options) {
  std::error_code error;
  // The error code separates a path that could not be examined from one that is not a regular
  // file.
  if (!std::filesystem::is_regular_file(std::filesystem::path(path), error)) {
    return ErrorResult(error ? error.message() : std::string(kNotARegularFile));
  }
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return ErrorResult(std::strerror(errno));
  // tellg gives -1 on failure, which becomes an unknown total of 0.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  return ReadRecorded(in, size > 0 ? static_cast<std::uint64_t>(size) : 0, store, options);
}
#else
// Opened without blocking (a FIFO would wait for a writer, a device for whatever it
// serves), then read only when it is a regular file.
ReadResult ReadRecordedFile(const std::string& path, HistoryStore& store,
                            const ReadOptions& options) {
  // O_NONBLOCK lets open return at once; O_CLOEXEC keeps the descriptor from child processes and
  // O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return ErrorResult(std::strerror(errno));
  // Closes the descriptor on every return, including after ReadBlocks finishes.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // fstat checks the opened descriptor itself, so the file checked is the file read.
  if (::fstat(fd, &info) != 0) return ErrorResult(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return ErrorResult(kNotARegularFile);
  const auto read = [fd](char* buffer, std::size_t size, bool& failed) -> std::size_t {
    for (;;) {
      // An interrupted read is retried; any other error sets failed and returns 0, which ends
      // ReadBlocks' loop.
      const ssize_t got = ::read(fd, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      failed = true;
      return 0;
    }
  };
  return ReadBlocks(read, info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0, store,
                    options);
}
#endif

}  // namespace kl::trend
