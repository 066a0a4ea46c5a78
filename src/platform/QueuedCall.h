// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PostCall(context, call): runs `call` later on the thread of `context`, from its event loop
// (a queued QMetaObject::invokeMethod); when `context` is deleted first, the call is
// destroyed without running. For handing a result from a worker thread to the main thread.
//
// Qt keeps the call object (made on the posting thread, run and destroyed on the receiving
// one, or destroyed on the posting thread when that drops it last) in order with its own
// lock and reference count. In a Qt not built with ThreadSanitizer the tool cannot see
// either, and would report the call's captured state as a race. The wrapper tells it of
// that order: the call is published when it has been made, taken up before it runs and
// before it is destroyed, and published again after it ran.

#include <QMetaObject>
#include <QObject>

#include <type_traits>
#include <utility>

#include "platform/ThreadSanitizer.h"

namespace kl::platform {

template <typename Call>
class HandedOverCall {
 public:
  explicit HandedOverCall(Call call) : call_(std::move(call)) { TsanRelease(this); }
  // As noexcept as the call's own move: a call holding a std::function may throw on a move.
  // NOLINTNEXTLINE(performance-noexcept-move-constructor)
  HandedOverCall(HandedOverCall&& other) noexcept(std::is_nothrow_move_constructible_v<Call>)
      : call_(std::move(other.call_)) {
    TsanRelease(this);
  }
  HandedOverCall(const HandedOverCall&) = delete;
  HandedOverCall& operator=(const HandedOverCall&) = delete;
  HandedOverCall& operator=(HandedOverCall&&) = delete;
  ~HandedOverCall() { TsanAcquire(this); }

  void operator()() {
    TsanAcquire(this);
    call_();
    TsanRelease(this);
  }

 private:
  Call call_;
};

template <typename Call>
void PostCall(QObject* context, Call call) {
  QMetaObject::invokeMethod(context, HandedOverCall<Call>(std::move(call)), Qt::QueuedConnection);
}

}  // namespace kl::platform
