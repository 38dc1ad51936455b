#pragma once
// Which page channel hears the activations of which menu id. Lives as long as the application;
// registering an id again replaces its channel (the old one is released, which ends it on the
// page), and a web view's new document drops the channels of the documents before it, which
// could reach no page any more.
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
  // Drops the channels of `page`'s web view that belong to another document.
  void forget_other_documents(const PageRef& page);

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<Channel>, std::less<>> m_channels;
};

}  // namespace orlith
