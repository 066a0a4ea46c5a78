// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/core/AuditLog.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "shell/core/DurableFile.h"

namespace kl::logger {

std::string AuditEscape(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == ';' || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string AuditLine(const AuditEntry& e) {
  std::string line;
  for (const std::string* field :
       {&e.time, &e.serial, &e.firmware, &e.result, &e.groupsWritten, &e.reason, &e.differences}) {
    line += AuditEscape(*field) + ";";
  }
  return line + "\r\n";
}

std::set<std::string> VerifiedSerials(std::string_view fileText) {
  std::set<std::string> serials;
  std::size_t start = 0;
  while (start < fileText.size()) {
    std::size_t end = fileText.find('\n', start);
    if (end == std::string_view::npos) end = fileText.size();
    std::string_view line = fileText.substr(start, end - start);
    start = end + 1;
    std::vector<std::string_view> fields;
    for (std::size_t at; (at = line.find(';')) != std::string_view::npos;) {
      fields.push_back(line.substr(0, at));
      line.remove_prefix(at + 1);
    }
    if (fields.size() >= 4 && fields[3] == "verified" && !fields[1].empty()) {
      serials.insert(std::string(fields[1]));
    }
  }
  return serials;
}

std::optional<std::string> AuditLog::open() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(fileName_, ec);
  // A file that is missing or empty gets the header; the append opens (and creates) it.
  if (ec || size == 0) {
    if (!write(kAuditHeader)) return lastReason();
    return std::nullopt;
  }
  if (!write({})) return lastReason();
  return std::nullopt;
}

bool AuditLog::append(const AuditEntry& entry) {
  return write(AuditLine(entry));
}

bool AuditLog::write(std::string_view line) {
  // Closed after each line and opened afresh by name for the next, as the CSV log is.
  file_.requestClose();
  return file_.append(fileName_, line);
}

std::string AuditLog::lastReason() const {
  const acquisition::LogError& error = file_.lastError();
  if (error.fault == acquisition::LogFault::NotRegularFile) return "not a regular file";
  const std::string text = error.systemText();
  return text.empty() ? std::string("cannot be written") : text;
}

std::string AuditLog::read() const {
  // Only a regular file is read (a FIFO would block); anything else reads as empty.
  return shell::ReadWholeFile(fileName_).bytes;
}

}  // namespace kl::logger
