#include "commands/menu/menu_attachments.hpp"

#include <utility>
#include <vector>

namespace orlith {

std::shared_ptr<MenuObject> MenuAttachments::set_app_menu(std::shared_ptr<MenuObject> menu) {
  const MenuTree tree = menu->snapshot();
  std::shared_ptr<MenuObject> previous;
  {
    std::lock_guard lock(m_mutex);
    previous = std::exchange(m_app_menu, std::move(menu));
  }
  m_native.set_app_menu(tree);
  return previous;
}

std::shared_ptr<MenuObject> MenuAttachments::set_window_menu(ShellWindow& window,
                                                             std::shared_ptr<MenuObject> menu) {
  const MenuTree tree = menu->snapshot();
  std::shared_ptr<MenuObject> previous;
  {
    std::lock_guard lock(m_mutex);
    previous = std::exchange(m_window_menus[window.label()], std::move(menu));
  }
  m_native.set_window_menu(*window.native(), tree);
  return previous;
}

void MenuAttachments::republish(const MenuObject& changed) {
  std::shared_ptr<MenuObject> app_menu;
  std::vector<std::pair<std::string, std::shared_ptr<MenuObject>>> window_menus;
  {
    std::lock_guard lock(m_mutex);
    app_menu = m_app_menu;
    window_menus.assign(m_window_menus.begin(), m_window_menus.end());
  }
  if (app_menu && app_menu->contains(changed)) m_native.set_app_menu(app_menu->snapshot());
  for (const auto& [label, menu] : window_menus) {
    if (!menu->contains(changed)) continue;
    ShellWindow* window = m_windows.find_window(label);
    if (window && window->native() && !window->destroyed())
      m_native.set_window_menu(*window->native(), menu->snapshot());
  }
}

}  // namespace orlith
