#pragma once
// Commands that wait for the UI thread run on the worker pool, so a page's call never holds up
// the UI thread.
#include <utility>

#include "base/json.hpp"
#include "base/worker_pool.hpp"
#include "bridge/resolver.hpp"
#include "bridge/ui_thread.hpp"

namespace orlith {

// Answers the call from a worker with what `run` (returning Result<Json>) yields.
template <class F>
void answer_on_worker(Resolver resolver, F run) {
  WorkerPool::shared().spawn([resolver = std::move(resolver), run = std::move(run)]() mutable {
    Result<Json> result = run();
    resolver.settle(result);
  });
}

}  // namespace orlith
