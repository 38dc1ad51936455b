#pragma once
// Which page channel hears the activations of which menu id. Lives as long as the application;
// registering an id again replaces its channel (the old one is released, which ends it on the
// page), and nothing else ever removes an entry.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/channel.hpp"

namespace orlith {

class MenuChannelMap {
 public:
  void set(const std::string& menu_id, std::shared_ptr<Channel> channel);
  // The channel for `menu_id`, or null.
  std::shared_ptr<Channel> find(const std::string& menu_id) const;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<Channel>, std::less<>> m_channels;
};

}  // namespace orlith
