// When a watched run asks its caller whether to stop (IConversionEvents::CancelQuery): after
// the first step that follows a refill of the input, or after a step that ends kInterval or
// more after the last query, whichever comes first. A query costs the caller a round trip, so a
// run makes about one per refill (one per 50000 bytes) instead of one per byte, and a caller
// can still stop it within about kInterval of work however slowly the steps go.
#pragma once

#include <chrono>

namespace zv {

class QueryPace {
 public:
  using Clock = std::chrono::steady_clock;
  using Now = Clock::time_point (*)();
  static constexpr std::chrono::milliseconds kInterval{10};

  // The time source; nullptr: the steady clock (tests hold it still or move it on).
  void SetClock(Now now) { m_now = now ? now : &Clock::now; }
  // A pass begins: no query is due, and the interval counts from now.
  void Start();
  // Bytes came into the input queue: the next Due() is true.
  void Refilled() { m_refilled = true; }
  // After a step: whether the caller is to be asked now. True counts as the query made.
  bool Due();

 private:
  Now m_now = &Clock::now;
  bool m_refilled = false;
  Clock::time_point m_last{};
};

}  // namespace zv
