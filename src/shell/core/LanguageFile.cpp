// SPDX-License-Identifier: GPL-3.0-or-later
// The language file: looked up by section and key, re-read only when it changed on disk.

#include "shell/core/LanguageFile.h"

#include <system_error>
#include <utility>

#include "shell/core/DurableFile.h"
#include "shell/core/IniFile.h"
#include "shell/core/IniText.h"
#include "shell/core/TextEncoding.h"

namespace kl::shell {

std::string DecodeLanguageFileBytes(std::string_view bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  return Windows1250ToUtf8(bytes);
}

LanguageFile::LanguageFile(std::filesystem::path path) : path_(std::move(path)) {}

const std::string* LanguageFile::currentContent() const {
  // The file's stamp is taken before it is read: a change made while reading shows as a new
  // stamp at the next look-up and is read then.
  std::error_code timeError, sizeError;
  const std::filesystem::file_time_type modified =
      std::filesystem::last_write_time(path_, timeError);
  const std::uintmax_t size = std::filesystem::file_size(path_, sizeError);
  if (timeError || sizeError) {
    snapshot_.reset();
    return nullptr;
  }
  if (snapshot_ && snapshot_->modified == modified && snapshot_->size == size) {
    return &snapshot_->content;
  }
  FileBytes file = ReadWholeFile(path_);
  if (file.status != FileBytes::Status::Read) {
    snapshot_.reset();
    return nullptr;
  }
  snapshot_ = Snapshot{modified, size, DecodeLanguageFileBytes(file.bytes)};
  return &snapshot_->content;
}

std::string LanguageFile::translate(std::string_view section, std::string_view key,
                                    std::string_view fallback) const {
  if (section.empty()) return std::string(fallback);
  const std::string* content = currentContent();
  if (content == nullptr) return std::string(fallback);
  const std::optional<std::string_view> value = IniRawValue(*content, section, key);
  if (!value) return std::string(fallback);
  return std::string(Utf8Prefix(*value, kIniMaxValueLength));
}

}  // namespace kl::shell
