#include "platform/win32/win32_menus.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/win32/win32_predefined_actions.hpp"

namespace orlith::win32 {
namespace {

Win32NativeWindow& win32_window_of(NativeWindow& window) {
  // The Windows window system makes every native window the core holds.
  return static_cast<Win32NativeWindow&>(window);
}

LONG to_coordinate(double value) {
  // Far outside any screen, yet far from overflowing when the window's origin is added.
  return static_cast<LONG>(std::clamp(std::round(value), -1e6, 1e6));
}

// Where the menu opens, on the screen.
POINT popup_point(HWND window, double scale_factor, const std::optional<MenuPosition>& at) {
  POINT point{};
  if (!at) {
    GetCursorPos(&point);
    return point;
  }
  if (const auto* logical = std::get_if<LogicalMenuPosition>(&*at)) {
    point = {to_coordinate(logical->x * scale_factor), to_coordinate(logical->y * scale_factor)};
  } else {
    const auto& physical = std::get<PhysicalMenuPosition>(*at);
    point = {to_coordinate(physical.x), to_coordinate(physical.y)};
  }
  ClientToScreen(window, &point);
  return point;
}

void flip_check_items_in(MenuTree& node, const std::string& menu_id) {
  if (node.kind == MenuKind::Check && node.id == menu_id) node.checked = !node.checked.value_or(false);
  for (MenuTree& item : node.items) flip_check_items_in(item, menu_id);
}

}  // namespace

Win32Menus::Win32Menus(Win32EventLoop& loop) : m_loop(loop) {
  m_loop.set_message_filter([this](MSG& message) { return translate_accelerator(message); });
}

Win32Menus::~Win32Menus() {
  m_loop.set_message_filter(nullptr);
  // Taking a bar out would resize its window and report that to a shell that may be going
  // too: each window keeps its bar and destroys it with itself, and its items do nothing more.
  for (auto& [hwnd, entry] : m_windows)
    if (entry.bar) entry.bar->forget_handle();
}

void Win32Menus::set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) {
  Win32NativeWindow& native = win32_window_of(window);
  WindowMenus* entry = track(native);
  if (!entry) return;
  entry->own_menu = menu.has_value();
  show_bar(native.hwnd(), *entry, menu ? menu : m_app_menu);
}

void Win32Menus::set_app_menu(const std::optional<MenuTree>& menu) {
  m_app_menu = menu;
  // Showing a bar resizes the window's client area, and the shell hears of that at once: each
  // window is looked up again in case that changed the windows.
  std::vector<HWND> showing;
  for (const auto& [hwnd, entry] : m_windows)
    if (!entry.own_menu) showing.push_back(hwnd);
  for (HWND hwnd : showing)
    if (const auto it = m_windows.find(hwnd); it != m_windows.end() && !it->second.own_menu)
      show_bar(hwnd, it->second, m_app_menu);
}

void Win32Menus::add_window(Win32NativeWindow& window) {
  WindowMenus* entry = track(window);
  if (entry && !entry->own_menu && m_app_menu) show_bar(window.hwnd(), *entry, m_app_menu);
}

void Win32Menus::popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) {
  Win32NativeWindow& native = win32_window_of(window);
  // Seen here too, so its items' standard actions find the window.
  if (!track(native)) return;
  HWND hwnd = native.hwnd();
  const double scale_factor = native.scale_factor();
  auto built = BuiltMenu::build(menu, MenuShape::Popup, m_ids, scale_factor);
  if (!built) return;
  const POINT point = popup_point(hwnd, scale_factor, at);
  // The system runs the menu in a loop of its own and returns the chosen command; the loop's
  // tasks and the windows' messages go on meanwhile.
  constexpr UINT kFlags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN;
  const auto chosen =
      static_cast<UINT>(TrackPopupMenuEx((*built)->handle(), kFlags, point.x, point.y, hwnd, nullptr));
  const MenuCommand* command = chosen ? (*built)->command(chosen) : nullptr;
  if (!command) return;
  // The item acts from the loop, as a menu bar's item does: not inside the call that opened
  // the menu, which a page is waiting on.
  m_loop.post([self = std::weak_ptr(m_self), hwnd, command = *command] {
    if (const auto menus = self.lock()) (*menus)->run(hwnd, command);
  });
}

void Win32Menus::set_activation_handler(std::function<void(const std::string& id)> handler) {
  m_on_activate = std::move(handler);
}

bool Win32Menus::translate_accelerator(MSG& message) {
  if ((message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) || !message.hwnd) return false;
  // Keys go to the focused control; the shortcuts are those of its top-level window's bar.
  HWND root = GetAncestor(message.hwnd, GA_ROOT);
  const auto it = m_windows.find(root);
  if (it == m_windows.end() || !it->second.bar || !it->second.bar->shortcuts()) return false;
  // On a match the system sends the item's WM_COMMAND to the window before it returns.
  return TranslateAcceleratorW(root, it->second.bar->shortcuts(), &message) != 0;
}

std::optional<UINT> Win32Menus::shortcut_command(const MSG& message) const {
  if ((message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) || !message.hwnd) return std::nullopt;
  const auto it = m_windows.find(GetAncestor(message.hwnd, GA_ROOT));
  if (it == m_windows.end() || !it->second.bar || !it->second.bar->shortcuts()) return std::nullopt;
  HACCEL table = it->second.bar->shortcuts();
  std::vector<ACCEL> entries(static_cast<std::size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
  CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
  // The modifiers as TranslateAccelerator reads them: the key state of the message's moment.
  const auto held = [](int key) { return GetKeyState(key) < 0; };
  for (const ACCEL& entry : entries) {
    if (!(entry.fVirt & FVIRTKEY) || entry.key != message.wParam) continue;
    if (((entry.fVirt & FCONTROL) != 0) != held(VK_CONTROL) || ((entry.fVirt & FSHIFT) != 0) != held(VK_SHIFT) ||
        ((entry.fVirt & FALT) != 0) != held(VK_MENU))
      continue;
    // The page's engine does its own editing on these keys, with the clipboard and the
    // user's gesture that a script's edit command lacks (the runtime ignores a scripted
    // paste altogether): the key stays the page's.
    const MenuCommand* command = it->second.bar->command(entry.cmd);
    if (command && command->predefined && is_editing_action(*command->predefined)) return std::nullopt;
    return entry.cmd;
  }
  return std::nullopt;
}

Win32Menus::WindowMenus* Win32Menus::track(Win32NativeWindow& window) {
  HWND hwnd = window.hwnd();
  if (!hwnd) return nullptr;
  auto [it, inserted] = m_windows.try_emplace(hwnd);
  it->second.window = &window;
  if (inserted) {
    const std::weak_ptr self(m_self);
    window.set_command_handler([self, hwnd](UINT id) {
      if (const auto menus = self.lock()) (*menus)->on_command(hwnd, id);
    });
    window.add_destroy_observer([self, hwnd] {
      if (const auto menus = self.lock()) (*menus)->forget(hwnd);
    });
  }
  return &it->second;
}

void Win32Menus::show_bar(HWND hwnd, WindowMenus& entry, const std::optional<MenuTree>& menu) {
  std::unique_ptr<BuiltMenu> bar;
  if (menu) {
    // A menu that cannot be built leaves the window without a bar rather than with a stale one.
    if (auto built = BuiltMenu::build(*menu, MenuShape::Bar, m_ids, entry.window->scale_factor()))
      bar = std::move(*built);
  }
  HMENU shown = bar ? bar->handle() : nullptr;
  // The old bar goes once the window shows the new one: a menu still shown is not destroyed.
  // It was still there while the new one was built, so no item of the new bar took one of its
  // ids and answers a command still queued for the old one.
  const std::unique_ptr<BuiltMenu> old = std::exchange(entry.bar, std::move(bar));
  SetMenu(hwnd, shown);
  DrawMenuBar(hwnd);
}

void Win32Menus::on_command(HWND window, UINT id) {
  const auto it = m_windows.find(window);
  if (it == m_windows.end() || !it->second.bar) return;
  const MenuCommand* command = it->second.bar->command(id);
  // A copy: what the item does may replace the bar that holds it.
  if (command) run(window, MenuCommand(*command));
}

void Win32Menus::run(HWND window, const MenuCommand& command) {
  if (!command.active) return;
  if (command.predefined) {
    if (*command.predefined == "Quit") return quit();
    // The window may have gone while its context menu was open.
    const auto it = m_windows.find(window);
    if (it == m_windows.end()) return;
    if (is_editing_action(*command.predefined)) {
      // A copy: the handler may replace itself.
      if (auto editing = m_on_editing; editing && editing(window, *command.predefined)) return;
    }
    run_window_action(*it->second.window, *command.predefined, command.about);
    return;
  }
  if (command.kind == MenuKind::Check) flip_check_items(command.menu_id);
  // A copy: the handler may replace itself.
  if (auto handler = m_on_activate) handler(command.menu_id);
}

void Win32Menus::flip_check_items(const std::string& menu_id) {
  // The core flips every check item with that id in the menus it shows, and does not show them
  // again: each bar showing one flips it too, and so does the application's menu kept for the
  // windows still to come.
  for (auto& [hwnd, entry] : m_windows)
    if (entry.bar) entry.bar->flip_check_items(menu_id);
  if (m_app_menu) flip_check_items_in(*m_app_menu, menu_id);
}

void Win32Menus::quit() {
  // Closing a window may destroy it and so change the map: the windows are collected first and
  // each one looked up again before it is asked.
  std::vector<HWND> windows;
  windows.reserve(m_windows.size());
  for (const auto& [hwnd, entry] : m_windows) windows.push_back(hwnd);
  for (HWND hwnd : windows)
    if (const auto it = m_windows.find(hwnd); it != m_windows.end()) it->second.window->request_close();
}

void Win32Menus::forget(HWND window) {
  const auto it = m_windows.find(window);
  if (it == m_windows.end()) return;
  // The system destroys a window's menu with the window.
  if (it->second.bar) it->second.bar->forget_handle();
  m_windows.erase(it);
}

}  // namespace orlith::win32
