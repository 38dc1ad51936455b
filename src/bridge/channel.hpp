#pragma once
// A stream of messages from the shell to one page callback. Messages carry increasing indexes;
// small ones are written into the delivering script, large ones are parked in the channel-data
// queue and fetched by the page. Dropping the last reference sends the end mark.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "bridge/page_ref.hpp"

namespace orlith {

class PageScripts;
class ChannelDataQueue;

class Channel {
 public:
  // Reads a channel argument: the text "__CHANNEL__:" + callback id. The error is the reason
  // text of the invalid-args message.
  static Result<std::uint32_t> parse_reference(const Json& value);

  // Messages go to `page`'s document only; once another has replaced it, they go nowhere.
  Channel(std::uint32_t callback_id, PageRef page, PageScripts& scripts, ChannelDataQueue& queue);
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Any thread. Fails when the page cannot be reached.
  Result<void> send(const Json& value);
  Result<void> send_raw(std::string bytes);

  std::uint32_t callback_id() const { return m_callback_id; }
  const std::string& webview_label() const { return m_page.webview; }
  const PageRef& page() const { return m_page; }

 private:
  std::uint32_t m_callback_id;
  PageRef m_page;
  PageScripts& m_scripts;
  ChannelDataQueue& m_queue;
  std::atomic<std::uint32_t> m_next_index{0};
};

}  // namespace orlith
