// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScratchFolder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kl::shell::test {

// Tries up to 100 random names under the system temporary folder; create_directory returns false
// for a name that already exists, so a folder made by another run is never taken over.
ScratchFolder::ScratchFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("kl-shell-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) path_ = candidate;
  }
  // Only reached when all 100 names were already taken, so every constructed object owns a real
  // folder.
  if (path_.empty()) throw std::runtime_error("no scratch folder");
  // Reachable by the ordinary user of runAsOrdinaryUser.
  std::filesystem::permissions(path_, std::filesystem::perms(0755));
}

// Owner rights are added back to the folder itself first, so a test that took them away cannot
// stop the removal; errors go into error, so the destructor does not throw.
ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

// directory_iterator has no fixed order; sorting makes the result stable, e.g. files b and a give
// "a b".
std::string ScratchFolder::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  std::sort(names.begin(), names.end());
  std::string result;
  for (const std::string& name : names) result += (result.empty() ? "" : " ") + name;
  return result;
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // One check after writing covers both a failed open and a failed write, since either leaves the
  // stream failed.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Binary mode keeps \r\n bytes as they are in the file.
std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace kl::shell::test
