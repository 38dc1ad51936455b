#pragma once
// Native menus: menu bars, the application menu and context menus. The core keeps the menu
// objects pages build; a backend only ever sees a finished snapshot of one menu tree, shows it,
// and reports back the menu id of whatever the user activates. Every call happens on the UI
// thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/window_system.hpp"

namespace orlith {

enum class MenuKind { Menu, MenuItem, Predefined, Submenu, Check, Icon };

// "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon": the texts pages use.
constexpr std::string_view menu_kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::Menu:
      return "Menu";
    case MenuKind::MenuItem:
      return "MenuItem";
    case MenuKind::Predefined:
      return "Predefined";
    case MenuKind::Submenu:
      return "Submenu";
    case MenuKind::Check:
      return "Check";
    case MenuKind::Icon:
      return "Icon";
  }
  return "";
}

// An image shown beside an item. The byte count always matches width x height x 4: the core
// refuses any other image before it gets here, so a backend may copy the pixels as they are.
struct MenuIconImage {
  std::shared_ptr<const std::vector<std::uint8_t>> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// One of the platform's named icons ("User", "Folder", ...) or an image.
using MenuIcon = std::variant<std::string, MenuIconImage>;

// What the About item's dialog shows; absent fields are left out of it.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<MenuIconImage> icon;
};

// One node of a menu snapshot.
struct MenuTree {
  std::string id;
  MenuKind kind = MenuKind::MenuItem;
  std::optional<std::string> text;  // none for a menu and a separator
  bool enabled = true;
  std::optional<bool> checked;             // check items only
  std::optional<std::string> accelerator;  // canonical, as "Ctrl+Shift+Q"
  std::optional<MenuIcon> icon;
  std::optional<std::string> predefined;  // the platform action's name: "Copy", "Separator"...
  std::optional<AboutMetadata> about;     // the About item's dialog
  std::vector<MenuTree> items;            // menus and submenus
};

// Where a context menu opens, inside the window's client area.
struct LogicalMenuPosition {
  double x = 0;
  double y = 0;
};
struct PhysicalMenuPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
using MenuPosition = std::variant<LogicalMenuPosition, PhysicalMenuPosition>;

class NativeMenus {
 public:
  virtual ~NativeMenus() = default;
  // Shows `menu` as the window's menu bar, replacing the one before; none removes it.
  virtual void set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) = 0;
  // The application's own menu; none removes it.
  virtual void set_app_menu(const std::optional<MenuTree>& menu) = 0;
  // Opens `menu` as a context menu in the window, at `at` or else at the mouse cursor.
  virtual void popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) = 0;
  // Set once, before any menu is shown: receives the menu id of each activated item.
  virtual void set_activation_handler(std::function<void(const std::string& id)> handler) = 0;
};

}  // namespace orlith
