// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <cerrno>

#include "logger/app/ErrorStream.h"

namespace kl::logger {

bool ErrorStreamIsRedrawableTerminal() {
  // isatty returns 1 only when standard error is a terminal.
  return ::isatty(STDERR_FILENO) == 1;
}

bool WriteErrorStream(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than asked, so the loop resumes from done; an interrupted call
    // is retried, and any other failure leaves the text partly written.
    const ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;  // EPIPE, EIO
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kl::logger
