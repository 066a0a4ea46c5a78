// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the fuzz targets: splitting one input into fields, and failing loudly.
//
// Fields are taken from the front of the input; a length asks for at most what is left:
//   03 | 07 00 | 'a' 'b' 'c' | ...  -> takeByte() 3, takeU16() 7, take(3) "abc", rest() ...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace kl::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

  std::uint8_t takeByte() {
    if (bytes_.empty()) return 0;
    const std::uint8_t b = bytes_[0];
    bytes_ = bytes_.subspan(1);
    return b;
  }
  std::uint16_t takeU16() {
    const std::uint16_t low = takeByte();
    return static_cast<std::uint16_t>(low | takeByte() << 8);
  }
  std::string_view take(std::size_t count) {
    count = std::min(count, bytes_.size());
    const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), count);
    bytes_ = bytes_.subspan(count);
    return text;
  }
  std::string_view rest() { return take(bytes_.size()); }

 private:
  std::span<const std::uint8_t> bytes_;
};

// A broken invariant: reported with its place and turned into a crash that libFuzzer saves.
[[noreturn]] inline void fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, file, line);
  std::abort();
}

}  // namespace kl::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::kl::fuzz::fail(#condition, __FILE__, __LINE__))
