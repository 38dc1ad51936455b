#pragma once
// Where menus are shown for good: the application's menu and each window's menu bar. A change to
// an object inside one of them is shown again at once; context menus are gone once closed and are
// not kept here.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/menu/menu_object.hpp"
#include "platform/menu_system.hpp"
#include "window/window_manager.hpp"

namespace orlith {

class MenuAttachments {
 public:
  MenuAttachments(NativeMenus& native, WindowManager& windows) : m_native(native), m_windows(windows) {}

  // Each shows `menu` and returns the menu shown there before, or null. UI thread.
  std::shared_ptr<MenuObject> set_app_menu(std::shared_ptr<MenuObject> menu);
  std::shared_ptr<MenuObject> set_window_menu(ShellWindow& window, std::shared_ptr<MenuObject> menu);
  // Shows again every attached menu that holds `changed` (or is it). UI thread.
  void republish(const MenuObject& changed);
  // The context menu opened last; it stays known only while something else holds it.
  void note_popup(const std::shared_ptr<MenuObject>& menu);
  // The user picked `id`: its check items in the shown menus take the state the window system
  // gave them on that pick, the opposite of before. UI thread.
  void toggle_check_items(std::string_view id);

 private:
  NativeMenus& m_native;
  WindowManager& m_windows;
  // Held only while the maps are read or changed, never across a call into the native menus.
  std::mutex m_mutex;
  std::shared_ptr<MenuObject> m_app_menu;
  std::map<std::string, std::shared_ptr<MenuObject>, std::less<>> m_window_menus;
  std::weak_ptr<MenuObject> m_last_popup;
};

}  // namespace orlith
