#pragma once
// The pool that runs asynchronous command handlers. It starts on first use with one worker per
// logical processor; handlers ask the UI thread for what they need and wait there, never the
// other way round.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orlith {

class WorkerPool {
 public:
  // The process-wide pool, created by the first call.
  static WorkerPool& shared();
  // Tasks queued or running in the shared pool; 0 while it does not exist yet.
  static std::size_t shared_unfinished();
  // Installs the idle listener of the shared pool, now or when it is created.
  static void set_shared_idle_listener(std::function<void()> listener);

  explicit WorkerPool(std::size_t worker_count);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void spawn(std::function<void()> task);
  std::size_t worker_count() const { return m_workers.size(); }
  // Tasks queued or running.
  std::size_t unfinished() const;
  // Called (on a worker) each time the last unfinished task completes. The headless host uses it
  // to know when everything an input line caused has finished. Once this returns, no call of
  // the listener it replaced is running or will start, so its owner may go.
  void set_idle_listener(std::function<void()> listener);

 private:
  void work();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_queue;
  std::size_t m_unfinished = 0;
  bool m_stopping = false;
  // Held while the listener is replaced or called; never together with m_mutex.
  std::mutex m_listener_mutex;
  std::function<void()> m_idle_listener;
  std::vector<std::thread> m_workers;
};

}  // namespace orlith
