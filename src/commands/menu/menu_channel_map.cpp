#include "commands/menu/menu_channel_map.hpp"

namespace orlith {

void MenuChannelMap::set(const std::string& menu_id, std::shared_ptr<Channel> channel) {
  std::shared_ptr<Channel> replaced;
  {
    std::lock_guard lock(m_mutex);
    auto& slot = m_channels[menu_id];
    replaced = std::exchange(slot, std::move(channel));
  }
  // The replaced channel ends (and tells its page so) outside the lock.
}

std::shared_ptr<Channel> MenuChannelMap::find(const std::string& menu_id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_channels.find(menu_id);
  return it == m_channels.end() ? nullptr : it->second;
}

}  // namespace orlith
