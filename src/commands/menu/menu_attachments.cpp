/*
 * Remembers the menus on show and hands snapshots of them to the native side. The setters swap the
 * stored pointer under the mutex and call the native menus after releasing it. republish and
 * toggle_check_items likewise copy the pointers under the lock and then walk the copies, which
 * also keep those menus alive meanwhile.
 */
#include "commands/menu/menu_attachments.hpp"

#include <set>
#include <utility>
#include <vector>

namespace orlith {

std::shared_ptr<MenuObject> MenuAttachments::set_app_menu(std::shared_ptr<MenuObject> menu) {
  // Must come before the move below, which leaves `menu` null. The caller may not pass null.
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
    // The first menu for a label finds a fresh null entry, so the caller gets null back.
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
    // The stored label may have no usable window by now; such an entry is skipped and stays in the
    // map.
    if (window && window->native() && !window->destroyed())
      m_native.set_window_menu(*window->native(), menu->snapshot());
  }
}

void MenuAttachments::note_popup(const std::shared_ptr<MenuObject>& menu) {
  std::lock_guard lock(m_mutex);
  m_last_popup = menu;
}

namespace {

// An item may sit in several menus, or twice in one: each object flips once.
void collect_check_items(const MenuObject& node, std::string_view id,
                         std::set<MenuObject*>& found, std::set<const MenuObject*>& visited) {
  // Shared submenus are walked once, and this also ends the recursion should a menu be reached
  // again through its own items.
  if (!visited.insert(&node).second) return;
  for (const auto& item : node.items()) {
    if (item->kind() == MenuKind::Check && item->id() == id) found.insert(item.get());
    if (item->holds_items()) collect_check_items(*item, id, found, visited);
  }
}

}  // namespace

void MenuAttachments::toggle_check_items(std::string_view id) {
  std::vector<std::shared_ptr<MenuObject>> shown;
  {
    std::lock_guard lock(m_mutex);
    if (m_app_menu) shown.push_back(m_app_menu);
    for (const auto& [label, menu] : m_window_menus) shown.push_back(menu);
    // Fails when nothing else holds the last context menu, which is then left out.
    if (auto popup = m_last_popup.lock()) shown.push_back(std::move(popup));
  }
  std::set<MenuObject*> found;
  std::set<const MenuObject*> visited;
  for (const auto& menu : shown) collect_check_items(*menu, id, found, visited);
  // The native menus show the new state already; nothing is shown again.
  for (MenuObject* item : found) item->set_checked(!item->checked());
}

}  // namespace orlith
