#pragma once
// Menus of the simulated machine. Nothing is drawn: every menu bar, application menu and context
// menu the shell shows is reported as an observation holding the menu's tree, and the host plays
// the user who picks an item.
#include <functional>
#include <mutex>
#include <string>

#include "platform/headless/observer.hpp"
#include "platform/menu_system.hpp"

namespace orlith::headless {

class HeadlessMenus final : public NativeMenus {
 public:
  explicit HeadlessMenus(Observer observer) : m_observer(std::move(observer)) {}

  void set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) override;
  void set_app_menu(const std::optional<MenuTree>& menu) override;
  void popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) override;
  void set_activation_handler(std::function<void(const std::string& id)> handler) override;

  // The user activates the item with menu id `id` (UI thread). Whether anything listens for that
  // id is the shell's business, so every id is passed on.
  void activate(const std::string& id);

 private:
  Observer m_observer;
  std::mutex m_mutex;
  std::function<void(const std::string&)> m_on_activate;
};

// A menu tree as the host reports it: `id`, `kind`, `text`, `enabled`, `checked`, `accelerator`,
// `icon`, `predefined`, `about`, `items`, each present only where it applies.
Json menu_tree_json(const MenuTree& tree);

}  // namespace orlith::headless
