#include "platform/renderer_restarts.hpp"

#include "platform/html_text.hpp"

namespace orlith {

bool RendererRestarts::may_reload(Clock::time_point now) {
  while (!m_ends.empty() && now - m_ends.front() > kWindow) m_ends.pop_front();
  m_ends.push_back(now);
  // Bounded: once past the limit the oldest entries are the only ones that matter.
  while (m_ends.size() > kPerMinute + 1) m_ends.pop_front();
  return m_ends.size() <= kPerMinute;
}

std::string renderer_stopped_page(std::string_view page_url) {
  std::string page = shell_page_head("This page stopped working");
  page +=
      "<h1>This page stopped working</h1>"
      "<p>The page ended several times in a short while, so Orlith did not load it again.</p>";
  if (is_web_address(page_url))
    page += "<p><a class=\"button\" href=\"" + html_escape(page_url) + "\">Reload</a></p>";
  else
    page += "<p>Close the window and open Orlith again.</p>";
  page += "</main></body></html>";
  return page;
}

}  // namespace orlith
