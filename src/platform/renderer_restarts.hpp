#pragma once
// What a web view does when the engine's process that renders its page ends under it: the page
// is loaded again, but not without end. A page that takes its renderer down on every load would
// otherwise loop for ever, each time losing what the user typed; past a few ends within a
// minute the web view stops and shows a page that says so, with a button to try once more.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace orlith {

class RendererRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  // Reloads allowed within any one minute.
  static constexpr std::size_t kPerMinute = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  // Counts one end of the renderer at `now`; true when the page may be loaded again, false
  // when it has ended too often within the last minute and should stay stopped.
  bool may_reload(Clock::time_point now);

 private:
  std::deque<Clock::time_point> m_ends;  // within the last minute, oldest first
};

// The lines the shell writes to standard error for a renderer that ended.
inline constexpr std::string_view kRendererEnded = "the web content process ended; reloading the page";
inline constexpr std::string_view kRendererKeepsEnding =
    "the web content process keeps ending; the page is not loaded again";
// The note the window shows above a page it loaded again.
inline constexpr std::string_view kRendererReloadedNote =
    "This page stopped working and was loaded again. Anything typed since it was last saved may be lost.";

// The page shown in place of one whose renderer keeps ending: what happened in plain words,
// and a Reload button that goes back to `page_url` (only an http or https address is offered
// again; anything else gets no button).
std::string renderer_stopped_page(std::string_view page_url);

}  // namespace orlith
