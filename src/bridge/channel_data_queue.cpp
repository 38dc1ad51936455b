#include "bridge/channel_data_queue.hpp"

#include <iterator>

namespace orlith {
namespace {

std::string& body_of(ChannelData& data) {
  if (auto* json = std::get_if<JsonSuccess>(&data)) return json->json_text;
  return std::get<RawSuccess>(data).bytes;
}
const std::string& body_of(const ChannelData& data) {
  if (const auto* json = std::get_if<JsonSuccess>(&data)) return json->json_text;
  return std::get<RawSuccess>(data).bytes;
}

// What an entry holds: its body, and its own record in the map (node, key, page reference).
std::size_t size_of(const ChannelData& data, const PageRef& page) {
  return body_of(data).size() + kParkedEntryOverhead + page.webview.size();
}

// Answers are written into growing buffers, which may be up to twice as large as their text.
// Parked, only the text is kept, so that what the bound counts is what is held.
void drop_spare_capacity(ChannelData& data) {
  std::string& body = body_of(data);
  if (body.capacity() - body.size() > body.size() / 32) body = std::string(body);
}

}  // namespace

const std::string_view kChannelDataFullError =
    "too much data is waiting to be fetched by this page; fetch it before asking for more";

Result<std::uint32_t> ChannelDataQueue::store(const PageRef& page, ChannelData data) {
  const std::size_t bytes = size_of(data, page);
  drop_spare_capacity(data);
  std::lock_guard lock(m_mutex);
  if (auto known = m_usage.find(page.webview); known != m_usage.end()) {
    const Usage& usage = known->second;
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

std::size_t ChannelDataQueue::parked_bytes(std::string_view webview) {
  std::lock_guard lock(m_mutex);
  const auto usage = m_usage.find(webview);
  return usage == m_usage.end() ? 0 : usage->second.bytes;
}

void ChannelDataQueue::release(const Entry& entry) {
  auto usage = m_usage.find(entry.page.webview);
  if (usage == m_usage.end()) return;
  usage->second.entries -= 1;
  usage->second.bytes -= size_of(entry.data, entry.page);
  if (usage->second.entries == 0) m_usage.erase(usage);
}

}  // namespace orlith
