#ifndef WINGLORE_HOST_RUN_CLAIM_H_
#define WINGLORE_HOST_RUN_CLAIM_H_

#include <algorithm>
#include <chrono>

namespace winglore {

// How long a run waits for another run on the same event file to finish. A
// whole run takes milliseconds; a minute covers a run slowed by a loaded
// board, and still ends a night that something else holds up.
inline constexpr std::chrono::milliseconds kRunClaimWait =
    std::chrono::seconds(60);

// Asks `try_claim` again and again until it is done (it gives true: the claim
// is had, or it failed for good) or `wait` has passed, pausing between asks,
// briefly at first, since the other run is most likely nearly done. Gives
// false when the wait ran out. `Timer` is the host's own: a static Now(), the
// milliseconds of a clock that never goes back, and a static Pause(ms).
template <typename Timer, typename TryClaim>
bool KeepTryingToClaim(std::chrono::milliseconds wait, TryClaim try_claim) {
  constexpr std::chrono::milliseconds kLongestPause(50);
  const std::chrono::milliseconds deadline = Timer::Now() + wait;
  std::chrono::milliseconds pause(1);
  for (;;) {
    if (try_claim()) return true;
    const std::chrono::milliseconds now = Timer::Now();
    if (now >= deadline) return false;
    Timer::Pause(std::min(pause, deadline - now));
    pause = std::min(pause * 2, kLongestPause);
  }
}

}  // namespace winglore

#endif  // WINGLORE_HOST_RUN_CLAIM_H_
