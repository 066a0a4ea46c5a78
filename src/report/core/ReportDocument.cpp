// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/core/ReportDocument.h"

#include <chrono>
#include <cstdio>

#include "acquisition/core/LogRecord.h"
#include "configuration/core/ValueFormat.h"
#include "shell/core/AppInfo.h"
#include "shell/core/LocalTime.h"

namespace kl::report {

// Milliseconds since 1970 are turned into a system_clock point for the local-time conversion.
std::string FormatTime(TimeMs time) {
  return shell::FormatDottedDateTime(acquisition::LocalTimeAt(
      std::chrono::system_clock::time_point(std::chrono::milliseconds(time))));
}

std::string FormatDuration(TimeMs duration, std::string_view separator) {
  const bool negative = duration < 0;
  const TimeMs total = negative ? -duration : duration;
  // A negative duration is formatted from its absolute value with a leading "-". For example,
  // 90061500 ms gives 90061 s, 1 day and 500 ms, printed as "1 d 1:01:01" plus ".500".
  const TimeMs millis = total % 1000, seconds = total / 1000;
  const TimeMs days = seconds / 86400;
  char text[96];
  // Hours are taken modulo 24 because whole days are split off above, and they have no leading
  // zero.
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld",
                static_cast<long long>(seconds / 3600 % 24),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  std::string out = negative ? "-" : "";
  if (days > 0) out += std::to_string(days) + " d ";
  out += text;
  if (millis != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, "%03lld", static_cast<long long>(millis));
    // An empty separator falls back to ".".
    out.append(separator.empty() ? "." : separator).append(fraction);
  }
  return out;
}

std::string Arg(std::string_view pattern, const std::vector<std::string>& arguments) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // Only %1 to %9 are placeholders, so "%10" reads as %1 followed by "0". A placeholder with no
    // matching argument stays in the output as written.
    if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(pattern[i + 1] - '1');
      // For example, "%1 (%2)" with {"5.0", "x"} gives "5.0 (x)".
      if (n < arguments.size()) {
        out += arguments[n];
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

namespace {

std::vector<ReportRow> StatisticsRows(const ReportInput& in, const Translate& tr) {
  const ReportStatistics& s = in.statistics;
  auto number = [&](double v) {
    return configuration::FormatValue(v, in.decimals, in.decimalSeparator);
  };
  std::vector<ReportRow> rows;
  rows.push_back({tr(kSamples), std::to_string(s.count)});
  // With no finite value, only the sample count and a "no samples" minimum are shown. The min,
  // max, mean and deviation would all be 0 and are left out.
  if (s.finite == 0) {
    rows.push_back({tr(kMinimum), tr(kNoSamples)});
    return rows;
  }
  rows.push_back({tr(kMinimum), Arg(tr(kValueAt), {number(s.min), FormatTime(s.minTime)})});
  rows.push_back({tr(kMaximum), Arg(tr(kValueAt), {number(s.max), FormatTime(s.maxTime)})});
  rows.push_back({tr(kMean), number(s.mean)});
  rows.push_back({tr(kDeviation), number(s.standardDeviation)});
  // The threshold rows appear only when thresholds are given, and each label carries its threshold
  // value.
  if (in.thresholds) {
    rows.push_back({Arg(tr(kAboveP1), {number(in.thresholds->p1)}),
                    FormatDuration(s.aboveP1, in.decimalSeparator)});
    rows.push_back({Arg(tr(kAboveP2), {number(in.thresholds->p2)}),
                    FormatDuration(s.aboveP2, in.decimalSeparator)});
  }
  return rows;
}

std::vector<ReportRow> ConfigurationRows(const ReportInput& in) {
  std::vector<ReportRow> rows;
  // An unknown configuration gives no rows, which ReportDocument documents as an empty
  // configuration.
  if (!in.configuration) return rows;
  for (const profile::ParameterInfo& info : profile::kParameters) {
    // Values are indexed by the parameter's enum value.
    const double value = (*in.configuration)[static_cast<std::size_t>(info.parameter)];
    // Float parameters follow the display's decimals and separator; the others are shown through
    // ValueText.
    rows.push_back({info.key, info.isFloat ? configuration::FormatValue(value, in.decimals,
                                                                        in.decimalSeparator)
                                           : profile::ValueText(info.parameter, value)});
  }
  return rows;
}

std::string SourceLine(const ReportSource& source, const Translate& tr) {
  if (source.isFile)
    return Arg(tr(kSourceFile), {source.fileName, std::to_string(source.fileSize)});
  const std::string unknown = tr(kUnknown);
  // An empty serial number or firmware version is shown as the translated "unknown".
  return Arg(tr(kSourceDevice), {source.serialNumber.empty() ? unknown : source.serialNumber,
                                 source.firmware.empty() ? unknown : source.firmware});
}

}  // namespace

ReportDocument BuildDocument(const ReportInput& in, const Translate& tr) {
  ReportDocument d;
  d.title = in.title.empty() ? tr(kDefaultTitle) : in.title;
  d.periodHeading = tr(kPeriod);
  d.period = {{tr(kFrom), FormatTime(in.from)},
              {tr(kTo), FormatTime(in.to)},
              {tr(kDuration), FormatDuration(in.to - in.from, in.decimalSeparator)}};
  d.sourceHeading = tr(kSource);
  d.source = SourceLine(in.source, tr);
  d.statisticsHeading = tr(kStatisticsHeading);
  d.statistics = StatisticsRows(in, tr);
  d.configurationHeading = tr(kConfigurationHeading);
  d.configuration = ConfigurationRows(in);
  d.checkedBy = tr(kCheckedBy);
  d.date = tr(kDate);
  d.program = Arg(tr(kMadeWith), {kProgramName, kProgramVersion});
  return d;
}

}  // namespace kl::report
