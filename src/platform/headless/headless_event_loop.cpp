/*
 * Runs queued tasks one at a time on the thread that calls run, in the order they were posted. The
 * mutex is released while a task runs, so a task may itself post, exit or register an idle waiter.
 * Idle waiters get a turn only when the queue is empty and the busy probe reports nothing in
 * flight.
 */
#include "platform/headless/headless_event_loop.hpp"

namespace orlith::headless {

int HeadlessEventLoop::run(std::function<void()> on_started) {
  if (on_started) on_started();
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      while (!m_exit_status && m_tasks.empty()) {
        // The probe is called with m_mutex held, so it must not call back into this loop.
        const bool busy = m_busy_probe && m_busy_probe();
        if (!m_idle_waiters.empty() && !busy) {
          task = std::move(m_idle_waiters.front());
          m_idle_waiters.pop_front();
          break;
        }
        m_wake.wait(lock);
      }
      // An exit wins over tasks still queued, which are never run; from here on post returns
      // false.
      if (m_exit_status) {
        m_accepting = false;
        return *m_exit_status;
      }
      if (!task) {
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
      }
    }
    task();
  }
}

bool HeadlessEventLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    if (!m_accepting) return false;
    m_tasks.push_back(std::move(task));
  }
  m_wake.notify_one();
  return true;
}

void HeadlessEventLoop::exit(int status) {
  {
    std::lock_guard lock(m_mutex);
    // The first status stands; later calls change nothing.
    if (!m_exit_status) m_exit_status = status;
  }
  m_wake.notify_one();
}

void HeadlessEventLoop::when_idle(std::function<void()> callback) {
  {
    std::lock_guard lock(m_mutex);
    m_idle_waiters.push_back(std::move(callback));
  }
  m_wake.notify_one();
}

void HeadlessEventLoop::set_busy_probe(std::function<bool()> probe) {
  std::lock_guard lock(m_mutex);
  m_busy_probe = std::move(probe);
}

void HeadlessEventLoop::wake() {
  // Taking the lock orders this wake-up after a concurrent idle check, so it cannot be lost.
  { std::lock_guard lock(m_mutex); }
  m_wake.notify_one();
}

}  // namespace orlith::headless
