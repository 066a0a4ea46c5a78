// SPDX-License-Identifier: GPL-3.0-or-later
// Process identity and dropping to an ordinary user, POSIX.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ScratchFolder.h"

namespace kl::shell::test {

unsigned long currentProcessId() {
  return static_cast<unsigned long>(::getpid());
}

// Without root, body runs in this process. As root, a forked child drops supplementary groups,
// group and then user, runs body and writes its result into a pipe that the parent reads.
std::optional<std::string> runAsOrdinaryUser(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    // A result of exactly this one byte is read by the parent as "could not drop rights", whatever
    // produced it.
    std::string outcome = "\x01";  // marks "could not drop rights"
    // setuid comes last because once the user is dropped the child can no longer change its
    // groups; any failing step leaves outcome at the marker.
    if (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      try {
        outcome = body();
      } catch (const std::exception& error) {
        // Exceptions become text, since they cannot cross from the child to the parent process.
        outcome = std::string("exception: ") + error.what();
      }
    }
    // _exit ends the child without running the test process's exit handlers or flushing its
    // inherited buffers.
    const ssize_t ignored = ::write(channel[1], outcome.data(), outcome.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string outcome;
  char buffer[4096];
  // Ends at end of file, which comes once the child exits, because the parent closed its own write
  // end beforehand.
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    outcome.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (outcome == "\x01") return std::nullopt;
  return outcome;
}

}  // namespace kl::shell::test
