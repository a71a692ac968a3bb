// The flag through which a caller stops a run from another thread, or holds it while it asks
// the user whether to stop: the run waits before its next step as long as the flag says
// Paused.
#pragma once

#include <atomic>
#include <cstdint>

namespace zv {

using CancelFlag = std::atomic<std::int32_t>;

namespace CancelState {
inline constexpr std::int32_t Go = 0;
inline constexpr std::int32_t Cancel = 1;
inline constexpr std::int32_t Paused = 2;
}  // namespace CancelState

// Waits while the flag says Paused; then true when it says Cancel. Asked after every step, so
// the usual answer costs one relaxed load; the flag carries no data that a run would read.
inline bool WaitUnlessCancelled(CancelFlag& flag) {
  std::int32_t v = flag.load(std::memory_order_relaxed);
  if (v == CancelState::Go) return false;
  while (v == CancelState::Paused) {
    flag.wait(CancelState::Paused, std::memory_order_acquire);
    v = flag.load(std::memory_order_acquire);
  }
  return v == CancelState::Cancel;
}

// Sets the flag and wakes a run that waits on it.
inline void SetCancelState(CancelFlag& flag, std::int32_t state) {
  flag.store(state);
  flag.notify_all();
}

}  // namespace zv
