// SPDX-License-Identifier: Apache-2.0
// Waiting for another thread awake before sleeping: a thread that sleeps
// takes tens of microseconds to wake again (far longer in a virtual
// machine), which is a good part of the time a buffer of text takes.
#pragma once

#include <chrono>

namespace kanaprint {

// How long a thread watches for the other before it sleeps.
inline constexpr std::chrono::microseconds kWatchAwhile{25};

// Waits awake until `done()` holds, for kWatchAwhile at most; returns
// whether it holds. The clock is read once every 64 tries.
template <class Done>
bool watch_awhile(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + kWatchAwhile;
  for (unsigned i = 1; !done(); ++i)
    if (i % 64 == 0 && std::chrono::steady_clock::now() >= give_up) return false;
  return true;
}

}  // namespace kanaprint
