#pragma once
// Lets a handler on the worker pool ask the UI thread, which owns every window, web view and
// menu, and wait for the answer. Never call it on the UI thread itself.
#include <future>
#include <memory>

#include "base/error.hpp"
#include "platform/event_loop.hpp"

namespace orlith {

inline constexpr std::string_view kUiSendFailed = "runtime error: failed to send message to the webview";
inline constexpr std::string_view kUiReceiveFailed = "runtime error: failed to receive message from webview";

// Runs `task` on the UI thread and returns its result. Fails when the loop does not take the
// task, or drops it without running it.
template <class F>
auto ask_ui_thread(EventLoop& loop, F task) -> Result<decltype(task())> {
  using T = decltype(task());
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  const bool posted = loop.post([promise, task = std::move(task)]() mutable {
    if constexpr (std::is_void_v<T>) {
      task();
      promise->set_value();
    } else {
      promise->set_value(task());
    }
  });
  if (!posted) return fail(std::string(kUiSendFailed));
  try {
    if constexpr (std::is_void_v<T>) {
      future.get();
      return {};
    } else {
      return future.get();
    }
  } catch (const std::future_error&) {
    // The task was destroyed without running: the loop let it go.
    return fail(std::string(kUiReceiveFailed));
  }
}

// The same for a task that can fail itself (returns Result<T>): the task's own failure and a
// failure to reach the UI thread come back alike.
template <class F>
auto ask_ui_thread_for(EventLoop& loop, F task) -> decltype(task()) {
  auto answer = ask_ui_thread(loop, std::move(task));
  if (!answer) return std::unexpected(answer.error());
  return std::move(*answer);
}

}  // namespace orlith
