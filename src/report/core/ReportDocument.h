// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one page of the measurement report says, as text in the chosen language: built from
// the figures and the facts of the source, laid out and painted by report/ui/ReportPage.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "configuration/core/Profile.h"
#include "report/core/ReportStatistics.h"
#include "report/core/ReportTexts.h"

namespace kl::report {

// Where the data came from: the connected indicator, or a recorded file.
struct ReportSource {
  bool isFile = false;
  std::string serialNumber;  // indicator; may be empty
  std::string firmware;      // indicator, e.g. "1.01"; may be empty
  std::string fileName;      // file: its name without the folder
  std::uint64_t fileSize = 0;
};

struct ReportInput {
  std::string title;
  TimeMs from = 0, to = 0;  // the period, both ends included
  ReportSource source;
  ReportStatistics statistics;
  std::optional<ReportThresholds> thresholds;  // when the relays are configured
  std::optional<profile::Values> configuration;
  unsigned decimals = 0;  // the display's decimal places
  std::string decimalSeparator = ".";
};

struct ReportRow {
  std::string label, value;
};

struct ReportDocument {
  std::string title;
  std::string periodHeading, sourceHeading, statisticsHeading, configurationHeading;
  std::vector<ReportRow> period;  // from, to, duration
  std::string source;             // one line
  std::vector<ReportRow> statistics;
  std::vector<ReportRow> configuration;  // empty when the configuration is not known
  std::string checkedBy, date;           // labels of the lines to sign
  std::string program;                   // name and version
};

// Gives the text under a key in the chosen language, or the Polish fallback.
using Translate = std::function<std::string(const ReportText& text)>;

// "dd.MM.yyyy HH:mm:ss.zzz" in local time.
std::string FormatTime(TimeMs time);
// "H:MM:SS", with ",mmm" (the separator given) when not whole seconds; days as "N d H:MM:SS".
std::string FormatDuration(TimeMs duration, std::string_view separator);
// %1, %2 … in `pattern` replaced by the arguments, in one pass (so an argument holding "%2"
// stays as it is).
std::string Arg(std::string_view pattern, const std::vector<std::string>& arguments);

ReportDocument BuildDocument(const ReportInput& input, const Translate& translate);

}  // namespace kl::report
