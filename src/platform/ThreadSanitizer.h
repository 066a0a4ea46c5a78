// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells ThreadSanitizer of an order between threads that it cannot see itself: one that a
// library not built for the tool (Qt: its event queue's lock, its reference counts) keeps.
// Whatever a thread did before TsanRelease(x) happens, for the tool, before whatever another
// thread does after a later TsanAcquire(x). Nothing in other builds.

#if defined(__SANITIZE_THREAD__)
#define KL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KL_TSAN 1
#endif
#endif

#ifdef KL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace kl::platform {

inline void TsanRelease([[maybe_unused]] const void* address) {
#ifdef KL_TSAN
  __tsan_release(const_cast<void*>(address));
#endif
}

inline void TsanAcquire([[maybe_unused]] const void* address) {
#ifdef KL_TSAN
  __tsan_acquire(const_cast<void*>(address));
#endif
}

}  // namespace kl::platform
