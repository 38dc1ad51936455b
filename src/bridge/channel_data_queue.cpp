#include "bridge/channel_data_queue.hpp"

namespace orlith {

std::uint32_t ChannelDataQueue::store(ChannelData data) {
  const std::uint32_t id = m_next_id.fetch_add(1);
  std::lock_guard lock(m_mutex);
  m_entries.insert_or_assign(id, std::move(data));
  return id;
}

std::optional<ChannelData> ChannelDataQueue::take(std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  auto it = m_entries.find(id);
  if (it == m_entries.end()) return std::nullopt;
  ChannelData data = std::move(it->second);
  m_entries.erase(it);
  return data;
}

}  // namespace orlith
