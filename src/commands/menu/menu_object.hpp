#pragma once
// The portable menu model: menus, submenus and items as pages build them. Each native frontend
// is handed a snapshot (`MenuTree`) to show; the objects themselves never leave the core.
//
// Menu objects belong to the UI thread: they are created, changed, read and dropped there only.
// An item may sit in several menus at once (the same item in a menu bar and a context menu), so
// the objects form a graph without cycles rather than a tree; its depth and the number of nodes
// a snapshot of any menu expands to are bounded, so no page can make a snapshot blow up.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/menu/predefined_item.hpp"
#include "commands/resources/resource_table.hpp"
#include "platform/accelerator.hpp"
#include "platform/menu_system.hpp"

namespace orlith {

// How deep menus may nest below a menu, and how many items one menu may show in all (the items
// of its submenus included, an item shown twice counted twice).
inline constexpr std::size_t kMaxMenuDepth = 64;
inline constexpr std::size_t kMaxMenuNodes = 10000;

// The next value of the process-wide menu id counter, which starts at 1000. Every created menu
// object takes one, also those given an id of their own.
std::uint64_t next_menu_counter();

struct PredefinedItem {
  PredefinedAction action = PredefinedAction::Separator;
  std::optional<AboutMetadata> about;
};

// What a new object starts with; each kind uses the fields that apply to it.
struct MenuObjectSettings {
  std::optional<std::string> id;  // the counter's value as text when none
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::optional<MenuIcon> icon;
  std::optional<PredefinedItem> predefined;
};

class MenuObject final : public Resource {
 public:
  static std::shared_ptr<MenuObject> create(MenuKind kind, MenuObjectSettings settings);
  ~MenuObject() override;
  MenuObject(const MenuObject&) = delete;
  MenuObject& operator=(const MenuObject&) = delete;

  MenuKind kind() const { return m_kind; }
  const std::string& id() const { return m_id; }
  bool holds_items() const { return m_kind == MenuKind::Menu || m_kind == MenuKind::Submenu; }

  const std::string& text() const { return m_settings.text; }
  void set_text(std::string text) { m_settings.text = std::move(text); }
  bool enabled() const { return m_settings.enabled; }
  void set_enabled(bool enabled) { m_settings.enabled = enabled; }
  bool checked() const { return m_settings.checked; }
  void set_checked(bool checked) { m_settings.checked = checked; }
  void set_accelerator(std::optional<Accelerator> accelerator) {
    m_settings.accelerator = std::move(accelerator);
  }
  void set_icon(std::optional<MenuIcon> icon) { m_settings.icon = std::move(icon); }

  const std::vector<std::shared_ptr<MenuObject>>& items() const { return m_items; }
  // Whether `item` could go into this menu now: it is not a menu, would not end up inside
  // itself, and keeps every menu above within the depth and size bounds. The error is the
  // message pages see.
  Result<void> check_insert(const MenuObject& item) const;
  // Puts `item` at `position` (at the end when past it), after `check_insert`.
  Result<void> insert(std::size_t position, std::shared_ptr<MenuObject> item);
  // Takes out the first occurrence of `item`; fails when it is not a direct item.
  Result<void> remove(const MenuObject& item);
  // Takes out the item at `position`; null when there is none.
  std::shared_ptr<MenuObject> remove_at(std::size_t position);
  // The first direct item with menu id `id`; null when none.
  std::shared_ptr<MenuObject> find_item(std::string_view id) const;
  // Whether `node` is this object or lies anywhere below it.
  bool contains(const MenuObject& node) const;

  MenuTree snapshot() const;

  // Nodes a snapshot of this object holds, itself included.
  std::size_t expanded_size() const { return m_expanded_size; }

 private:
  MenuObject(MenuKind kind, std::string id, MenuObjectSettings settings);
  // This object and every object above it, with how often each one's snapshot shows this one:
  // what an item added here or taken out of here changes in their sizes.
  struct Ancestry;
  Ancestry ancestry() const;
  void forget_parent(const MenuObject* parent);

  MenuKind m_kind;
  std::string m_id;
  MenuObjectSettings m_settings;
  std::vector<std::shared_ptr<MenuObject>> m_items;
  // One entry per occurrence of this object in a menu; owners remove themselves when they go.
  std::vector<MenuObject*> m_parents;
  std::size_t m_expanded_size = 1;
};

}  // namespace orlith
