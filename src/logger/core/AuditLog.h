// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The production line's record (kl709r-log --provision --audit FILE): one line per indicator
// handled, appended by the rules of the CSV log (only ever appended, each line whole and
// handed to the system at once, never rewritten; a line that cannot be written whole is
// taken back). The record a quality department keeps.
//
// Wire layout: 8-bit text, every field ends with ";", every line with CR LF (0D 0A):
//   time;serial;firmware;result;groups written;reason;differences;
// e.g. (a header line starts an empty file):
//   2026-03-05T09:05:07+01:00;DEMO1;1.01;verified;relay, other;;;
//   2026-03-05T09:05:09+01:00;DEMO2;1.01;refused;none;the indicator did not take the values
//   of the relay group;P1 55 -> 60;
// result is verified, refused (the indicator did not take a value) or failed. A ";", a "\"
// or a control character inside a field is written as \xNN (";" is \x3B), so every line has
// exactly seven fields whatever an indicator reports as its serial number.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "acquisition/core/LogFile.h"

namespace kl::logger {

struct AuditEntry {
  std::string time;  // ISO 8601 with the UTC offset
  std::string serial;
  std::string firmware;
  std::string result;  // "verified", "refused", "failed"
  std::string groupsWritten;
  std::string reason;
  std::string differences;
};

inline constexpr std::string_view kAuditHeader =
    "time;serial;firmware;result;groups written;reason;differences;\r\n";

// A field's text as the line writes it (escaped, without its ";").
std::string AuditEscape(std::string_view text);
std::string AuditLine(const AuditEntry& entry);
// The serial numbers (as the file writes them) of the lines whose result is "verified".
std::set<std::string> VerifiedSerials(std::string_view fileText);

class AuditLog {
 public:
  explicit AuditLog(std::string fileName) : fileName_(std::move(fileName)) {}

  // Checks that the file can be appended to, starting an empty or new one with the header
  // line; the reason when it cannot ("Permission denied", "not a regular file").
  std::optional<std::string> open();
  // Appends the entry's line; false (the reason in lastReason()) when it did not reach the
  // file whole.
  bool append(const AuditEntry& entry);
  std::string lastReason() const;
  // The file's text as it stands (for VerifiedSerials); empty when it cannot be read.
  std::string read() const;
  const std::string& fileName() const { return fileName_; }

 private:
  bool write(std::string_view line);

  std::string fileName_;
  acquisition::LogFile file_;
};

}  // namespace kl::logger
