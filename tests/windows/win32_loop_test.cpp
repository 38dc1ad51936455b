// The UI thread's message loop under Wine: tasks from other threads, their order, timed tasks,
// exit, and failures carried out of the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32_event_loop.hpp"

namespace orlith::win32 {
namespace {

TEST(Win32EventLoop, TasksFromOtherThreadsRunOnTheLoopThreadInTheirOrder) {
  Win32EventLoop loop;
  ASSERT_TRUE(loop.ready());
  const DWORD ui_thread = GetCurrentThreadId();
  constexpr int kThreads = 4, kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> done{0};
  bool all_on_ui_thread = true;
  std::vector<std::thread> posters;
  const int status = loop.run([&] {
    for (int t = 0; t < kThreads; ++t)
      posters.emplace_back([&, t] {
        for (int i = 0; i < kPerThread; ++i)
          loop.post([&, t, i] {
            all_on_ui_thread = all_on_ui_thread && GetCurrentThreadId() == ui_thread;
            seen[t].push_back(i);
            if (++done == kThreads * kPerThread) loop.exit(7);
          });
      });
  });
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(status, 7);
  EXPECT_TRUE(all_on_ui_thread);
  for (const auto& one : seen) {
    ASSERT_EQ(one.size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(one[i], i);  // each thread's tasks in order
  }
}

TEST(Win32EventLoop, ExitEndsTheLoopAfterTheCurrentTaskAndRefusesLaterTasks) {
  Win32EventLoop loop;
  bool later_ran = false;
  const int status = loop.run([&] {
    loop.post([&] { later_ran = true; });
    loop.exit(3);
    EXPECT_FALSE(loop.post([] {}));
  });
  EXPECT_EQ(status, 3);
  EXPECT_FALSE(later_ran);
  EXPECT_FALSE(loop.post([] {}));
}

TEST(Win32EventLoop, TimedTasksRunAfterTheirDelayInDeadlineOrder) {
  Win32EventLoop loop;
  std::vector<int> order;
  ULONGLONG started = 0, first_ran = 0;
  loop.run([&] {
    started = GetTickCount64();
    ASSERT_TRUE(loop.post_after(std::chrono::milliseconds(120), [&] {
      order.push_back(2);
      loop.exit(0);
    }));
    ASSERT_TRUE(loop.post_after(std::chrono::milliseconds(40), [&] {
      first_ran = GetTickCount64();
      order.push_back(1);
    }));
    loop.post([&] { order.push_back(0); });
  });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  // Timers may fire a little early by the tick clock's granularity, never much.
  EXPECT_GE(first_ran - started, 25u);
}

TEST(Win32EventLoop, AThrowingTaskEndsTheLoopAndIsRaisedFromRun) {
  Win32EventLoop loop;
  bool after_ran = false;
  EXPECT_THROW(loop.run([&] {
    loop.post([] { throw std::runtime_error("task failed"); });
    loop.post([&] { after_ran = true; });
  }),
               std::runtime_error);
  EXPECT_FALSE(after_ran);
}

TEST(Win32EventLoop, AFailureInsideASystemCallbackIsCarriedOutOfTheLoop) {
  Win32EventLoop loop;
  EXPECT_THROW(loop.run([&] { loop.guarded([] { throw std::logic_error("from a window procedure"); }); }),
               std::logic_error);
}

TEST(Win32EventLoop, TasksKeepTheirOrderWhenATaskRunsAModalLoop) {
  // A modal system loop (a dialog, a context menu) dispatches the loop's own window too, so tasks
  // keep running while it is open; those queued before it still run before those posted later.
  Win32EventLoop loop;
  std::vector<std::string> order;
  loop.run([&] {
    loop.post([&] {
      order.push_back("modal");
      loop.post([&] {
        order.push_back("posted during the modal loop");
        loop.exit(0);
      });
      MSG message;
      const ULONGLONG deadline = GetTickCount64() + 5000;
      while (order.size() < 3 && GetTickCount64() < deadline) {
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
          Sleep(1);
        } else if (message.message == WM_QUIT) {
          // As the system's modal loops do: the quit is left for the loop that owns it.
          PostQuitMessage(static_cast<int>(message.wParam));
          break;
        } else {
          DispatchMessageW(&message);
        }
      }
    });
    loop.post([&] { order.push_back("queued before it"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"modal", "queued before it", "posted during the modal loop"}));
}

}  // namespace
}  // namespace orlith::win32
