// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the
// end of a test, and a way to run part of a test as an ordinary user.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kl::shell::test {

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }
  // Names of everything in the folder, sorted.
  std::string listing() const;

 private:
  std::filesystem::path path_;
};

void writeBytes(const std::filesystem::path& file, std::string_view bytes);
std::string readBytes(const std::filesystem::path& file);

unsigned long currentProcessId();

// POSIX only. Runs body with the rights of an ordinary user, so that permission bits apply also
// when the tests run as root (root passes every permission check). As root, body runs in a child
// process that has dropped to the user "nobody"; it returns what body returned, or nullopt
// when the rights cannot be dropped (the test then skips). Files body touches must be open
// to that user.
std::optional<std::string> runAsOrdinaryUser(const std::function<std::string()>& body);

}  // namespace kl::shell::test
