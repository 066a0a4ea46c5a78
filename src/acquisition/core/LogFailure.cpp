// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/core/LogFailure.h"

#include <array>
#include <cstdio>
#include <system_error>

namespace kl::acquisition {

namespace {

struct FaultWords {
  LogFault fault;
  shell::TextKey hint;
  const char* verb;    // before the file name
  const char* detail;  // after it, when the system gives no reason of its own
};

// The last row stands for every other fault.
constexpr std::array<FaultWords, 3> kFaultWords{{
    {LogFault::CannotOpen, shell::kHintLogCannotOpen, "cannot open ", ""},
    {LogFault::NotRegularFile, shell::kHintLogNotRegularFile, "cannot write ",
     ": not a regular file"},
    {LogFault::CannotWrite, shell::kHintLogCannotWrite, "cannot write ", ""},
}};

const FaultWords& WordsFor(LogFault fault) {
  for (const FaultWords& words : kFaultWords) {
    if (words.fault == fault) return words;
  }
  return kFaultWords.back();
}

}  // namespace

std::string LogError::systemText() const {
  if (code == 0) return {};
  return std::generic_category().message(code);  // an errno value on every platform
}

void LogFailure::recordFailed(const LocalTimestamp& when, const LogError& error) {
  if (!failing_) since_ = when;
  failing_ = true;
  error_ = error;
}

shell::TextKey FaultHint(LogFault fault) {
  return WordsFor(fault).hint;
}

std::string DescribeFault(const LogError& error, const std::string& fileName) {
  const FaultWords& words = WordsFor(error.fault);
  std::string text = words.verb + fileName + words.detail;
  const std::string system = error.systemText();
  if (!system.empty()) text += ": " + system;
  return text;
}

}  // namespace kl::acquisition
