#include "commands/menu/menu_channel_map.hpp"

#include <vector>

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

void MenuChannelMap::forget_other_documents(const PageRef& page) {
  std::vector<std::shared_ptr<Channel>> dropped;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_channels.begin(); it != m_channels.end();) {
      const PageRef& owner = it->second->page();
      if (owner.webview == page.webview && owner.document != page.document) {
        dropped.push_back(std::move(it->second));
        it = m_channels.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Released outside the lock: each sends its end mark, which no page receives any more.
}

std::shared_ptr<Channel> MenuChannelMap::find(const std::string& menu_id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_channels.find(menu_id);
  return it == m_channels.end() ? nullptr : it->second;
}

}  // namespace orlith
