#pragma once
// Turns a menu snapshot into a Win32 menu: a menu bar or a popup menu, each item with its text,
// shortcut, state, image and submenu, and a command id that says what choosing it does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "platform/menu_system.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// The command ids menu items carry in WM_COMMAND, 1 to 0xEFFF (the system menu's commands start
// at 0xF000). An id is in use as long as the menu holding it lives, and ids are handed out in a
// circle, so a WM_COMMAND still queued for a menu just replaced does not reach an item of the
// new one either.
class CommandIds {
 public:
  static constexpr UINT kFirst = 1;
  static constexpr UINT kLast = 0xEFFF;

  // 0 when every id is in use.
  UINT take();
  void give_back(UINT id);
  std::size_t in_use() const { return m_in_use; }

 private:
  std::vector<bool> m_taken = std::vector<bool>(kLast + 1, false);
  UINT m_next = kFirst;
  std::size_t m_in_use = 0;
};

// What choosing an item does.
struct MenuCommand {
  std::string menu_id;  // reported to the core for the page's own items
  MenuKind kind = MenuKind::MenuItem;
  std::optional<std::string> predefined;  // a standard action instead
  std::optional<AboutMetadata> about;
  // Shown enabled inside enabled submenus, and doing something on Windows: nothing else acts,
  // even on a WM_COMMAND sent by someone else.
  bool active = true;
};

enum class MenuShape { Bar, Popup };

class BuiltMenu {
 public:
  // `scale_factor` is the window's, for sharp item images.
  static Result<std::unique_ptr<BuiltMenu>> build(const MenuTree& tree, MenuShape shape, CommandIds& ids,
                                                  double scale_factor);
  // Destroys the menu with its submenus, then its images, and gives its ids back.
  ~BuiltMenu();
  BuiltMenu(const BuiltMenu&) = delete;
  BuiltMenu& operator=(const BuiltMenu&) = delete;

  HMENU handle() const { return m_menu; }
  // Null for an id this menu does not hold.
  const MenuCommand* command(UINT id) const;
  // The shortcuts of a bar's active items that an accelerator table can hold; null when there
  // are none (and for a popup menu, whose shortcuts are only shown, as they are elsewhere).
  HACCEL shortcuts() const { return m_shortcuts; }
  // Flips the shown state of every check item with menu id `menu_id`.
  void flip_check_items(std::string_view menu_id);
  // Leaves the menu to the window showing it, which destroys it with itself. Its images and
  // ids still go with this object.
  void forget_handle() { m_menu = nullptr; }

 private:
  explicit BuiltMenu(CommandIds& ids) : m_ids(ids) {}
  friend class MenuAssembly;

  CommandIds& m_ids;
  HMENU m_menu = nullptr;
  HACCEL m_shortcuts = nullptr;
  std::vector<HBITMAP> m_bitmaps;
  std::unordered_map<UINT, MenuCommand> m_commands;
};

// Item text as a Windows menu shows it: "&" marks the access key as it does in the core, a tab
// in the text becomes a space (a tab starts the shortcut column), and the shortcut, if any,
// follows a tab.
std::wstring item_text(std::string_view text, std::string_view shortcut);

}  // namespace orlith::win32
