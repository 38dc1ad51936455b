#pragma once
// Tells an answer given while its call is still being dispatched on the UI thread apart from
// one that comes later or from a worker. The first may complete the exchange at once; the
// others are handed to the UI thread through the loop.
#include <thread>

namespace orlith {

class DispatchScope {
 public:
  DispatchScope() : m_thread(std::this_thread::get_id()) {}

  // True only on the dispatching thread before `close`; other threads never read the flag.
  bool answering_inline() const { return std::this_thread::get_id() == m_thread && m_open; }
  void close() { m_open = false; }

 private:
  const std::thread::id m_thread;
  bool m_open = true;
};

}  // namespace orlith
