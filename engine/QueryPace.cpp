/*
 * Decides when a query is due; a false answer keeps m_last, so short steps add up.
 */
#include "engine/QueryPace.h"

namespace zv {

void QueryPace::Start() {
  m_refilled = false;
  m_last = m_now();
}

bool QueryPace::Due() {
  const Clock::time_point now = m_now();
  if (!m_refilled && now - m_last < kInterval) return false;
  m_refilled = false;
  m_last = now;
  return true;
}

}  // namespace zv
