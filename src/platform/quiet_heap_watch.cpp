#include "platform/quiet_heap_watch.hpp"

namespace orlith {

bool QuietHeapWatch::return_due(Sample sample) {
  const std::size_t moved =
      sample.in_use > m_last.in_use ? sample.in_use - m_last.in_use : m_last.in_use - sample.in_use;
  const bool steady = m_have_last && moved < kSteadyWithin;
  m_last = sample;
  m_have_last = true;
  if (!steady) {
    m_quiet = 0;
    m_armed = true;
    return false;
  }
  // The allocator still counts returned pages as free, so the free figure alone cannot tell
  // whether they went back already.
  if (!m_armed || sample.free <= kReserve) {
    m_quiet = 0;
    return false;
  }
  if (++m_quiet < kQuietSamples) return false;
  m_quiet = 0;
  m_armed = false;
  return true;
}

}  // namespace orlith
