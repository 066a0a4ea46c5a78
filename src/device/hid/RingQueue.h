// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A first-in first-out queue over a ring of slots that are kept when emptied: a slot taken
// from the front keeps what it held (its buffers) for the value pushed into it next. The
// report channel queues a hundred reports a second through it without allocating once the
// ring is as large as the queue has ever been; a deque would allocate and free a block every
// few reports, and each report its own bytes.

#include <cstddef>
#include <utility>
#include <vector>

namespace kl::hid {

template <typename T>
class RingQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  T& front() { return slots_[head_]; }

  // The slot at the back, made part of the queue; it holds whatever it held before (a value
  // taken from the front earlier, or T{}). The ring doubles when it is full.
  T& pushSlot() {
    if (count_ == slots_.size()) grow();
    T& slot = slots_[(head_ + count_) % slots_.size()];
    ++count_;
    return slot;
  }

  // Leaves the front slot's value where it is, for a later pushSlot() to reuse.
  void popFront() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }

  // Empties the queue; the slots stay.
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  void grow() {
    std::vector<T> larger(slots_.empty() ? kFirstCapacity : 2 * slots_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    }
    slots_ = std::move(larger);
    head_ = 0;
  }

  static constexpr std::size_t kFirstCapacity = 32;

  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace kl::hid
