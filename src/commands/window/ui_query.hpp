#pragma once
// The window and web-view queries run on the worker pool and ask the UI thread, which owns
// every window, for their answers; a page's call never holds up the UI thread.
#include <utility>

#include "base/json.hpp"
#include "base/worker_pool.hpp"
#include "bridge/resolver.hpp"
#include "bridge/ui_thread.hpp"

namespace orlith {

// Runs `task` (returning Result<T>) on the UI thread and waits: the task's own failure and a
// failure to reach the UI thread come back alike.
template <class F>
auto ask_ui_thread_for(EventLoop& loop, F task) -> decltype(task()) {
  auto answer = ask_ui_thread(loop, std::move(task));
  if (!answer) return std::unexpected(answer.error());
  return std::move(*answer);
}

// Answers the call from a worker with what `run` (returning Result<Json>) yields.
template <class F>
void answer_on_worker(Resolver resolver, F run) {
  WorkerPool::shared().spawn([resolver = std::move(resolver), run = std::move(run)]() mutable {
    Result<Json> result = run();
    if (result) resolver.resolve(*result);
    else resolver.reject(Json(result.error().message));
  });
}

}  // namespace orlith
