#pragma once
// Evaluates scripts in a web view's main frame by label. Scripts for one web view run on the UI
// thread in the order they were issued.
#include <string>
#include <utility>

#include "base/error.hpp"

namespace orlith {

class PageScripts {
 public:
  virtual ~PageScripts() = default;
  // UI thread: evaluates now; fails when the web view is gone.
  virtual Result<void> evaluate_now(const std::string& webview_label, const std::string& script) = 0;
  // Any thread: queues the evaluation on the UI thread; fails only when the loop takes no tasks.
  virtual Result<void> evaluate_later(const std::string& webview_label, std::string script) = 0;
  // UI thread: evaluates now when no script issued earlier is still queued, else queues it
  // behind them, so the order stays and an answer ready at once costs no turn of the loop.
  virtual Result<void> evaluate_in_turn(const std::string& webview_label, std::string script) {
    return evaluate_later(webview_label, std::move(script));
  }
};

}  // namespace orlith
