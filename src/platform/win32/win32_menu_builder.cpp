#include "platform/win32/win32_menu_builder.hpp"

#include "platform/accelerator.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_accelerator.hpp"
#include "platform/win32/win32_menu_icon.hpp"
#include "platform/win32/win32_predefined_actions.hpp"

namespace orlith::win32 {

// The search goes on from the last id handed out, not from the lowest free one: with 1, 2 and 3
// taken and 2 given back, the next is 4. It looks at each id once at most, so it ends even when
// all are in use.
UINT CommandIds::take() {
  for (UINT tried = kFirst; tried <= kLast; ++tried) {
    const UINT id = m_next;
    m_next = id == kLast ? kFirst : id + 1;
    if (!m_taken[id]) {
      m_taken[id] = true;
      ++m_in_use;
      return id;
    }
  }
  return 0;
}

void CommandIds::give_back(UINT id) {
  // An id out of range or not in use is ignored, which keeps m_in_use from being lowered twice for
  // one id.
  if (id < kFirst || id > kLast || !m_taken[id]) return;
  m_taken[id] = false;
  --m_in_use;
}

std::wstring item_text(std::string_view text, std::string_view shortcut) {
  std::string shown(text);
  for (char& c : shown)
    if (c == '\t') c = ' ';
  if (!shortcut.empty()) {
    shown += '\t';
    shown += shortcut;
  }
  return to_wide(shown);
}

// Fills one BuiltMenu, item by item, from the top of the tree down.
class MenuAssembly {
 public:
  MenuAssembly(BuiltMenu& menu, double scale_factor) : m_menu(menu), m_scale_factor(scale_factor) {}

  // `reachable`: the user can get to `node`'s items, so they may act.
  Result<void> append_items(HMENU into, const MenuTree& node, bool reachable) {
    // The first failure ends the walk; the items added before it stay in the menu, which the
    // caller then discards.
    for (const MenuTree& item : node.items)
      if (auto ok = append(into, item, reachable); !ok) return ok;
    return {};
  }

  // The entries of the items that can act, for the accelerator table.
  const std::vector<ACCEL>& shortcuts() const { return m_shortcuts; }

 private:
  Result<void> append(HMENU into, const MenuTree& node, bool reachable) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    // A separator takes no id and no MenuCommand, since it cannot be chosen.
    if (node.kind == MenuKind::Predefined && node.predefined == "Separator") {
      info.fMask = MIIM_FTYPE;
      info.fType = MFT_SEPARATOR;
      return insert(into, info);
    }

    std::optional<Accelerator> accelerator;
    std::string shortcut;
    if (node.accelerator) accelerator = parse_accelerator(*node.accelerator);
    if (accelerator) {
      shortcut = accelerator_label(*accelerator);
    } else if (node.kind == MenuKind::Predefined) {
      // A standard action without a usable accelerator of its own only displays this text:
      // `accelerator` stays empty, so nothing goes into the table for it.
      shortcut = standard_shortcut(node.predefined.value_or("")).value_or("");
    }
    // This must stay alive until the item is inserted, because dwTypeData points into it.
    std::wstring text = item_text(node.text.value_or(""), shortcut);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.fType = MFT_STRING;
    info.dwTypeData = text.data();

    const bool works_here = node.kind != MenuKind::Predefined || is_windows_action(node.predefined.value_or(""));
    const bool enabled = node.enabled && works_here;
    if (!enabled) info.fState |= MFS_GRAYED;
    if (node.kind == MenuKind::Check && node.checked.value_or(false)) info.fState |= MFS_CHECKED;
    if (node.icon) {
      if (HBITMAP bitmap = menu_item_bitmap(*node.icon, m_scale_factor)) {
        // Recorded before the insertion, so the bitmap is deleted with the BuiltMenu even if the
        // item is never added.
        m_menu.m_bitmaps.push_back(bitmap);
        info.fMask |= MIIM_BITMAP;
        info.hbmpItem = bitmap;
      }
    }

    if (node.kind == MenuKind::Menu || node.kind == MenuKind::Submenu) {
      HMENU submenu = CreatePopupMenu();
      if (!submenu) return fail("could not create a submenu: " + system_error_text(GetLastError()));
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = submenu;
      // Once inserted, the submenu is destroyed with the menu, whatever happens next.
      if (auto ok = insert(into, info); !ok) {
        DestroyMenu(submenu);
        return ok;
      }
      // A greyed submenu makes everything below it inactive, however deep, although the items
      // inside keep their own enabled look.
      return append_items(submenu, node, reachable && enabled);
    }

    const UINT id = m_menu.m_ids.take();
    if (id == 0) {
      // Every id is held by a menu on screen: the item is shown but cannot act.
      info.fState |= MFS_GRAYED;
      return insert(into, info);
    }
    info.wID = id;
    const bool active = reachable && enabled;
    // Stored before the insertion: the destructor gives back the ids it finds in m_commands, so
    // this one returns to the pool even if the insertion fails.
    m_menu.m_commands.emplace(id, MenuCommand{node.id, node.kind, node.predefined, node.about, active});
    if (accelerator && active) {
      // The cast loses nothing, as ids end at 0xEFFF and fit in a WORD.
      if (const auto keys = accelerator_keys(*accelerator))
        m_shortcuts.push_back(ACCEL{keys->flags, keys->virtual_key, static_cast<WORD>(id)});
    }
    return insert(into, info);
  }

  static Result<void> insert(HMENU into, const MENUITEMINFOW& info) {
    // With TRUE the number is a position, and the current item count as position means the end of
    // the menu.
    if (!InsertMenuItemW(into, static_cast<UINT>(GetMenuItemCount(into)), TRUE, &info))
      return fail("could not add a menu item: " + system_error_text(GetLastError()));
    return {};
  }

  BuiltMenu& m_menu;
  double m_scale_factor;
  std::vector<ACCEL> m_shortcuts;
};

Result<std::unique_ptr<BuiltMenu>> BuiltMenu::build(const MenuTree& tree, MenuShape shape, CommandIds& ids,
                                                    double scale_factor) {
  std::unique_ptr<BuiltMenu> menu(new BuiltMenu(ids));
  menu->m_menu = shape == MenuShape::Bar ? CreateMenu() : CreatePopupMenu();
  if (!menu->m_menu) return fail("could not create a menu: " + system_error_text(GetLastError()));
  MenuAssembly assembly(*menu, scale_factor);
  // Returning here destroys the half-built BuiltMenu, and with it the submenus, images and ids it
  // had so far.
  if (auto ok = assembly.append_items(menu->m_menu, tree, true); !ok) return std::unexpected(ok.error());
  if (std::vector<ACCEL> entries = assembly.shortcuts(); shape == MenuShape::Bar && !entries.empty()) {
    // Without a table the menu still works from the mouse and its access keys.
    menu->m_shortcuts = CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
  }
  return menu;
}

BuiltMenu::~BuiltMenu() {
  if (m_menu) DestroyMenu(m_menu);
  if (m_shortcuts) DestroyAcceleratorTable(m_shortcuts);
  // Only now that no menu shows them.
  for (HBITMAP bitmap : m_bitmaps) DeleteObject(bitmap);
  // Last, so that no id is free for another menu while this one could still be using it.
  for (const auto& [id, command] : m_commands) m_ids.give_back(id);
}

const MenuCommand* BuiltMenu::command(UINT id) const {
  const auto it = m_commands.find(id);
  return it == m_commands.end() ? nullptr : &it->second;
}

void BuiltMenu::flip_check_items(std::string_view menu_id) {
  if (!m_menu) return;
  for (const auto& [id, command] : m_commands) {
    if (command.kind != MenuKind::Check || command.menu_id != menu_id) continue;
    // By command, the system looks through the submenus too.
    const UINT state = GetMenuState(m_menu, id, MF_BYCOMMAND);
    // The system no longer finds an item with this id in the menu.
    if (state == static_cast<UINT>(-1)) continue;
    // The new state is derived from what the menu shows now, not from the tree it was built from,
    // so repeated flips alternate.
    CheckMenuItem(m_menu, id, MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
  }
}

}  // namespace orlith::win32
