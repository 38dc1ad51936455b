#pragma once
// Scripts evaluated in the pages of the manager's windows.
#include <atomic>
#include <cstddef>
#include <functional>

#include "bridge/page_scripts.hpp"
#include "platform/event_loop.hpp"
#include "window/window_manager.hpp"

namespace orlith {

class WindowPageScripts final : public PageScripts {
 public:
  WindowPageScripts(WindowManager& windows, EventLoop& loop) : m_windows(windows), m_loop(loop) {}

  Result<void> evaluate_now(const std::string& webview_label, const std::string& script) override;
  Result<void> evaluate_later(const std::string& webview_label, std::string script) override;
  Result<void> evaluate_in_turn(const std::string& webview_label, std::string script) override;
  Result<void> evaluate_later_for(const PageRef& page, std::string script) override;
  Result<void> evaluate_in_turn_for(const PageRef& page, std::string script) override;

 private:
  // UI thread: evaluates now if the web view still shows `page`'s document.
  Result<void> evaluate_now_for(const PageRef& page, const std::string& script);
  // Queues `run` on the UI thread, counted among the queued scripts.
  Result<void> queue(std::function<void()> run);

  // Scripts posted to the loop and not evaluated yet, for every page together.
  std::atomic<std::size_t> m_queued{0};
  WindowManager& m_windows;
  EventLoop& m_loop;
};

}  // namespace orlith
