/*
 * Runs scripts in web views found by label, at once or through the event loop. A count of queued
 * scripts tells the in-turn calls whether running at once would overtake earlier ones.
 */
#include "window/window_page_scripts.hpp"

namespace orlith {

Result<void> WindowPageScripts::evaluate_now(const std::string& webview_label,
                                             const std::string& script) {
  ShellWindow* window = m_windows.find_by_webview(webview_label);
  if (!window || window->destroyed() || !window->webview())
    return fail("webview " + webview_label + " not found");
  return window->webview()->evaluate_script(script);
}

Result<void> WindowPageScripts::evaluate_now_for(const PageRef& page, const std::string& script) {
  ShellWindow* window = m_windows.find_by_webview(page.webview);
  if (!window || window->destroyed() || !window->webview()) return fail("webview " + page.webview + " not found");
  if (window->document() != page.document) return fail("the page has been replaced");
  return window->webview()->evaluate_script(script);
}

Result<void> WindowPageScripts::queue(std::function<void()> run) {
  // Tasks run in posting order, so scripts for one page keep the order they were issued in.
  m_queued.fetch_add(1);
  // The count goes up before posting, since the task may finish before post returns and would take
  // the unsigned count below zero. It goes down after run(), so a script issued in turn from
  // inside run() is queued.
  const bool posted = m_loop.post([this, run = std::move(run)] {
    run();
    m_queued.fetch_sub(1);
  });
  if (!posted) {
    m_queued.fetch_sub(1);
    return fail("the event loop has stopped");
  }
  return {};
}

Result<void> WindowPageScripts::evaluate_later(const std::string& webview_label, std::string script) {
  // The result is dropped because the caller has moved on; success means only that the script was
  // queued.
  return queue([this, webview_label, script = std::move(script)] { (void)evaluate_now(webview_label, script); });
}

Result<void> WindowPageScripts::evaluate_in_turn(const std::string& webview_label, std::string script) {
  // The count covers all pages, so a script waiting for another page delays this one too.
  if (m_queued.load() == 0) return evaluate_now(webview_label, script);
  return evaluate_later(webview_label, std::move(script));
}

Result<void> WindowPageScripts::evaluate_later_for(const PageRef& page, std::string script) {
  // The page is captured by value and checked when the task runs: a script queued for document 3
  // is refused once document 4 is showing.
  return queue([this, page, script = std::move(script)] { (void)evaluate_now_for(page, script); });
}

Result<void> WindowPageScripts::evaluate_in_turn_for(const PageRef& page, std::string script) {
  if (m_queued.load() == 0) return evaluate_now_for(page, script);
  return evaluate_later_for(page, std::move(script));
}

}  // namespace orlith
