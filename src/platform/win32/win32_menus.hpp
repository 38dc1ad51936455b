#pragma once
// Native menus of Windows: menu bars of the windows, context menus, and the shortcuts of the
// menu bars. Windows has no application-wide menu, so the application's menu is shown as the
// menu bar of every window that has none of its own, each window with a copy of its own (a
// Windows menu shows in one window only).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/menu_system.hpp"
#include "platform/win32/win32_event_loop.hpp"
#include "platform/win32/win32_menu_builder.hpp"
#include "platform/win32/win32_native_window.hpp"

namespace orlith::win32 {

class Win32Menus final : public NativeMenus {
 public:
  // Takes the loop's message filter, through which the menu bars' shortcuts act.
  explicit Win32Menus(Win32EventLoop& loop);
  // Leaves the menu bars in the windows still open, which destroy them with themselves; their
  // items and shortcuts no longer act.
  ~Win32Menus() override;
  Win32Menus(const Win32Menus&) = delete;
  Win32Menus& operator=(const Win32Menus&) = delete;

  void set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) override;
  void set_app_menu(const std::optional<MenuTree>& menu) override;
  // Returns once the menu has closed; the chosen item, if any, acts after that, from the loop.
  void popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) override;
  void set_activation_handler(std::function<void(const std::string& id)> handler) override;

  // Asked first when a standard editing item ("Copy", "Paste"...) is chosen in `window`; true
  // when it has done the edit. Otherwise the focused control is sent the edit message of
  // Windows' own controls, which a web page does not answer: a web view takes the edits here.
  void set_editing_handler(std::function<bool(HWND window, std::string_view action)> handler) {
    m_on_editing = std::move(handler);
  }

  // A window that has just opened: it shows the application's menu until it gets its own.
  // Windows are otherwise met only when a menu is set on them or opened in them.
  void add_window(Win32NativeWindow& window);

  // A key message bound for `message.hwnd`: true when it was a shortcut of the menu bar of that
  // window's top-level window and the item has acted. The loop's filter; a web view whose
  // keys never pass the loop hands its key presses here too.
  bool translate_accelerator(MSG& message);
  // The command of the shortcut `message` is for the menu bar of its top-level window, without
  // running it; none when it is no shortcut there, or the shortcut of a standard editing item
  // (the page edits on those keys itself). For a web view, whose runtime waits for the answer.
  std::optional<UINT> shortcut_command(const MSG& message) const;

 private:
  struct WindowMenus {
    Win32NativeWindow* window = nullptr;
    bool own_menu = false;  // a window menu is set, so the application's menu is not shown
    std::unique_ptr<BuiltMenu> bar;
  };

  // The window's entry, made on first sight; null once the window is destroyed.
  WindowMenus* track(Win32NativeWindow& window);
  // Replaces the window's bar by one built from `menu`, or by none.
  void show_bar(HWND hwnd, WindowMenus& entry, const std::optional<MenuTree>& menu);
  void on_command(HWND window, UINT id);
  void run(HWND window, const MenuCommand& command);
  void flip_check_items(const std::string& menu_id);
  void quit();
  void forget(HWND window);

  Win32EventLoop& m_loop;
  // Outlives the windows' entries: their menus give their ids back as they go.
  CommandIds m_ids;
  std::function<void(const std::string&)> m_on_activate;
  std::function<bool(HWND, std::string_view)> m_on_editing;
  std::optional<MenuTree> m_app_menu;
  std::unordered_map<HWND, WindowMenus> m_windows;
  // Window callbacks and posted tasks hold this weakly: they may outlive the menus.
  std::shared_ptr<Win32Menus*> m_self = std::make_shared<Win32Menus*>(this);
};

}  // namespace orlith::win32
