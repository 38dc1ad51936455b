/*
 * Keeps data under numeric ids until the page it belongs to takes it, which removes it. m_entries
 * holds the data and m_usage the totals per web view that store checks its limits against; both
 * change together under m_mutex, so the totals match what is parked.
 */
#include "bridge/channel_data_queue.hpp"

#include <iterator>

namespace orlith {
namespace {

std::size_t size_of(const ChannelData& data) {
  if (const auto* json = std::get_if<JsonSuccess>(&data)) return json->json_text.size();
  return std::get<RawSuccess>(data).bytes.size();
}

}  // namespace

const std::string_view kChannelDataFullError =
    "too much data is waiting to be fetched by this page; fetch it before asking for more";

Result<std::uint32_t> ChannelDataQueue::store(const PageRef& page, ChannelData data) {
  const std::size_t bytes = size_of(data);
  std::lock_guard lock(m_mutex);
  if (auto known = m_usage.find(page.webview); known != m_usage.end()) {
    const Usage& usage = known->second;
    // Subtracting cannot wrap, because no stored entry takes the total past the limit, whereas
    // adding a huge size could. With a limit of 100 and 70 in use, 30 fits and 31 fails.
    if (usage.entries >= kMaxParkedEntries || bytes > kMaxParkedBytes - usage.bytes)
      return fail(std::string(kChannelDataFullError));
  } else if (bytes > kMaxParkedBytes) {
    return fail(std::string(kChannelDataFullError));
  }
  const std::uint32_t id = m_next_id.fetch_add(1);
  // After a wrap, an entry still parked under the same id is replaced.
  if (auto old = m_entries.find(id); old != m_entries.end()) {
    release(old->second);
    m_entries.erase(old);
  }
  // Looked up only now, since the release above may have erased this web view's record.
  Usage& usage = m_usage[page.webview];
  usage.entries += 1;
  usage.bytes += bytes;
  m_entries.insert_or_assign(id, Entry{page, std::move(data)});
  return id;
}

std::optional<ChannelData> ChannelDataQueue::take(const PageRef& page, std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  auto it = m_entries.find(id);
  // A page asking for another page's id gets the same answer as for an unknown id, and the entry
  // stays parked.
  if (it == m_entries.end() || !(it->second.page == page)) return std::nullopt;
  // Must come before the move, because release measures the data still in the entry.
  release(it->second);
  ChannelData data = std::move(it->second.data);
  m_entries.erase(it);
  return data;
}

void ChannelDataQueue::drop_webview(const std::string& webview) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_entries, [&](const auto& entry) { return entry.second.page.webview == webview; });
  m_usage.erase(webview);
}

// Callers hold m_mutex and remove the entry themselves.
void ChannelDataQueue::release(const Entry& entry) {
  auto usage = m_usage.find(entry.page.webview);
  if (usage == m_usage.end()) return;
  usage->second.entries -= 1;
  usage->second.bytes -= size_of(entry.data);
  if (usage->second.entries == 0) m_usage.erase(usage);
}

}  // namespace orlith
