/*
 * Runs queued tasks on a fixed set of threads and signals when none is left unfinished. A task
 * enters through spawn, waits in m_queue and is run by whichever worker takes it in work, which
 * lowers m_unfinished only once the task has returned. The shared pool is built on first use, and
 * g_shared_pool lets the static functions look at it without creating it.
 */
#include "base/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace orlith {

namespace {
std::atomic<WorkerPool*> g_shared_pool{nullptr};
std::mutex g_shared_listener_mutex;
std::function<void()> g_shared_idle_listener;
}  // namespace

WorkerPool& WorkerPool::shared() {
  // Never destroyed: the process leaves through its exit call while workers may still wait.
  static WorkerPool* pool = [] {
    auto* created = new WorkerPool(std::max(1u, std::thread::hardware_concurrency()));
    // Held across reading the listener and publishing the pool, so a listener set at the same
    // moment is either read here or finds the pool in g_shared_pool.
    std::lock_guard lock(g_shared_listener_mutex);
    created->set_idle_listener(g_shared_idle_listener);
    g_shared_pool.store(created);
    return created;
  }();
  return *pool;
}

std::size_t WorkerPool::shared_unfinished() {
  WorkerPool* pool = g_shared_pool.load();
  return pool ? pool->unfinished() : 0;
}

void WorkerPool::set_shared_idle_listener(std::function<void()> listener) {
  std::lock_guard lock(g_shared_listener_mutex);
  g_shared_idle_listener = listener;
  if (WorkerPool* pool = g_shared_pool.load()) pool->set_idle_listener(std::move(listener));
}

WorkerPool::WorkerPool(std::size_t worker_count) {
  m_workers.reserve(worker_count);
  // m_workers is declared last, so the mutex, condition and queue already exist when the first
  // thread enters work.
  for (std::size_t i = 0; i < worker_count; ++i) m_workers.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  for (auto& worker : m_workers) worker.join();
}

void WorkerPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(task));
    ++m_unfinished;
  }
  m_wake.notify_one();
}

std::size_t WorkerPool::unfinished() const {
  std::lock_guard lock(m_mutex);
  return m_unfinished;
}

void WorkerPool::set_idle_listener(std::function<void()> listener) {
  std::lock_guard lock(m_listener_mutex);
  m_idle_listener = std::move(listener);
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      // An empty queue here means stopping, so tasks queued before destruction still run before
      // the joins return.
      if (m_queue.empty()) return;
      task = std::move(m_queue.front());
      m_queue.pop_front();
    }
    task();
    bool idle = false;
    {
      std::lock_guard lock(m_mutex);
      // A task that spawns another before it returns takes the count from 1 to 2 and back to 1, so
      // no idle call comes in between.
      idle = --m_unfinished == 0;
    }
    if (idle) {
      // The listener in place now, not one copied earlier: its owner may be gone by then.
      std::lock_guard lock(m_listener_mutex);
      if (m_idle_listener) m_idle_listener();
    }
  }
}

}  // namespace orlith
