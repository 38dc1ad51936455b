#pragma once
// Answers and channel messages too large for script text wait here until the page fetches
// them with the channel-data fetch command. Each entry is taken once, and only by the document
// it was parked for; a web view's entries go when it loads a new document. What one web view
// may park is bounded, so a page that never fetches cannot grow the shell without end.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/error.hpp"
#include "bridge/invoke.hpp"
#include "bridge/page_ref.hpp"

namespace orlith {

// A stored body: JSON text, or raw bytes.
using ChannelData = std::variant<JsonSuccess, RawSuccess>;

// What one web view may have parked at a time. The bytes count what the entries hold: each
// body's text (nothing more is kept of it) and a fixed share for the entry's own record.
inline constexpr std::size_t kMaxParkedEntries = 4096;
inline constexpr std::size_t kMaxParkedBytes = std::size_t{1} << 30;
inline constexpr std::size_t kParkedEntryOverhead = 160;
// Why an answer could not be parked.
extern const std::string_view kChannelDataFullError;

class ChannelDataQueue {
 public:
  // Stores `data` for `page` under the next id of the process-wide counter (from 0, wrapping).
  // Fails with kChannelDataFullError when the web view is at its bounds.
  Result<std::uint32_t> store(const PageRef& page, ChannelData data);
  // Removes and returns the entry parked for `page` under `id`; none when there is no such
  // entry, or it belongs to another page (it then stays for its own).
  std::optional<ChannelData> take(const PageRef& page, std::uint32_t id);
  // Drops every entry parked for a document of `webview`.
  void drop_webview(const std::string& webview);
  // What the bound counts for `webview` now.
  std::size_t parked_bytes(std::string_view webview);

 private:
  struct Entry {
    PageRef page;
    ChannelData data;
  };
  struct Usage {
    std::size_t entries = 0;
    std::size_t bytes = 0;
  };
  void release(const Entry& entry);

  std::atomic<std::uint32_t> m_next_id{0};
  std::mutex m_mutex;
  std::map<std::uint32_t, Entry> m_entries;
  std::map<std::string, Usage, std::less<>> m_usage;  // per web view
};

}  // namespace orlith
