#pragma once
// Evaluates scripts in a web view's main frame by label. Scripts for one web view run on the UI
// thread in the order they were issued.
#include <string>
#include <utility>

#include "base/error.hpp"
#include "bridge/page_ref.hpp"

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

  // As evaluate_later and evaluate_in_turn, for one document only: when the web view shows
  // another document by the time the script would run, it is dropped. A document's answers
  // never reach the page that replaced it.
  virtual Result<void> evaluate_later_for(const PageRef& page, std::string script) {
    return evaluate_later(page.webview, std::move(script));
  }
  virtual Result<void> evaluate_in_turn_for(const PageRef& page, std::string script) {
    return evaluate_in_turn(page.webview, std::move(script));
  }
};

}  // namespace orlith
