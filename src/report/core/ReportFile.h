// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a finished report under the name the user chose: written beside it first, synced
// and renamed over it (shell::ReplaceFileContent), so that the name never holds half a
// report. A name that is no regular file (a folder, a FIFO, a device), a missing folder or a
// link that may not be followed is refused before anything is written.

#include <string>
#include <string_view>

namespace kl::report {

struct WriteOutcome {
  bool written = false;
  std::string reason;  // English, for the command line and the tool tip; empty when written
};

// `path` as UTF-8.
WriteOutcome WriteReportFile(std::string_view path, std::string_view bytes);

}  // namespace kl::report
