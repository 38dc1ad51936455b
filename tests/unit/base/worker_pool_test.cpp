#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "base/worker_pool.hpp"

namespace orlith {
namespace {

TEST(WorkerPool, RunsEveryTaskAndReportsIdleOnce) {
  WorkerPool pool(3);
  std::atomic<int> ran{0};
  std::promise<void> idle;
  std::atomic<bool> gate{false};
  pool.set_idle_listener([&] {
    if (ran.load() == 100 && !gate.exchange(true)) idle.set_value();
  });
  for (int i = 0; i < 100; ++i) pool.spawn([&] { ++ran; });
  ASSERT_EQ(idle.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ran.load(), 100);
  EXPECT_EQ(pool.unfinished(), 0u);
}

// The owner of a listener may go as soon as it has replaced it: no worker still runs the old
// one. A listener that outlives its owner would count into freed memory here, which the
// sanitizer builds report and the plain build sees as a count that moved after the swap.
TEST(WorkerPool, AReplacedIdleListenerIsNeverCalledAgain) {
  WorkerPool pool(4);
  for (int round = 0; round < 200; ++round) {
    auto owner = std::make_unique<std::atomic<int>>(0);
    pool.set_idle_listener([counter = owner.get()] {
      std::this_thread::yield();
      counter->fetch_add(1);
    });
    for (int i = 0; i < 8; ++i) pool.spawn([] {});
    pool.set_idle_listener(nullptr);
    const int seen = owner->load();
    std::this_thread::yield();
    EXPECT_EQ(owner->load(), seen);
    owner.reset();
  }
  while (pool.unfinished() > 0) std::this_thread::yield();
}

TEST(WorkerPool, SharedPoolHasOneWorkerPerLogicalProcessor) {
  EXPECT_EQ(WorkerPool::shared().worker_count(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace orlith
