// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Appending one column of a log record so that a failure to produce its text (memory
// exhausted) costs only that column: the column's partial text is taken back and a
// stand-in takes its place, and the next column is built as usual.

#include <new>
#include <string>

namespace kl::acquisition {

// produce(out) appends the column's text and its ";". If it throws std::bad_alloc, out is
// cut back to where the column began and `missing` is appended instead.
template <typename Produce>
void AppendColumnOr(std::string& out, const char* missing, Produce&& produce) {
  const std::size_t columnStart = out.size();
  try {
    produce(out);
  } catch (const std::bad_alloc&) {
    out.resize(columnStart);  // shrinking never allocates
    out += missing;
  }
}

}  // namespace kl::acquisition
