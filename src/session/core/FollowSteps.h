// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The write-and-wait loop of a profile, once for the window and the recorder: after every
// step of a machine that writes to the indicator (profile::ProfileWriter in the window,
// profile::ProfileCommand in kl709r-log), send the frames it made and set the timer to its
// next deadline, so that a missing answer wakes it. Qt Core only.

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <type_traits>

namespace kl::session {

// Steps: takeFrames(), deadline() (an optional steady_clock time point), finished().
// Returns whether the machine has finished; the timer is stopped then.
template <class Steps, class Send>
bool FollowSteps(Steps& steps, QTimer& deadline, const Send& send) {
  using TimePoint = std::remove_cvref_t<decltype(*steps.deadline())>;
  for (const auto& frame : steps.takeFrames()) send(frame);
  const std::optional<TimePoint> next =
      steps.finished() ? std::optional<TimePoint>() : steps.deadline();
  if (next) {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - TimePoint::clock::now());
    deadline.start(std::max(wait, std::chrono::milliseconds(0)));
  } else {
    deadline.stop();
  }
  return steps.finished();
}

}  // namespace kl::session
