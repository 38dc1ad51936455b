#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/event_loop.hpp"

namespace orlith::headless {

// A task queue drained on the thread that calls `run`.
class HeadlessEventLoop final : public EventLoop {
 public:
  int run(std::function<void()> on_started) override;
  bool post(std::function<void()> task) override;
  void exit(int status) override;

  // Runs `callback` on the loop once no task is queued and nothing else reports work in flight
  // (see `set_busy_probe`).
  void when_idle(std::function<void()> callback);
  // Tells the loop how to see work outside its queue (the worker pool).
  void set_busy_probe(std::function<bool()> probe);
  // Wakes the loop so it re-checks idle waiters.
  void wake();

 private:
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_tasks;
  std::deque<std::function<void()>> m_idle_waiters;
  std::function<bool()> m_busy_probe;
  std::optional<int> m_exit_status;
  bool m_accepting = true;
};

}  // namespace orlith::headless
