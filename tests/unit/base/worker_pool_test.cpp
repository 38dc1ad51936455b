#include <gtest/gtest.h>

#include <atomic>
#include <future>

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

TEST(WorkerPool, SharedPoolHasOneWorkerPerLogicalProcessor) {
  EXPECT_EQ(WorkerPool::shared().worker_count(), std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace
}  // namespace orlith
