#include "commands/menu/menu_object.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

namespace orlith {
namespace {

std::atomic<std::uint64_t> g_menu_counter{1000};

// Longest chain of items below `node`. The bounds hold for the graph as it is, so the recursion
// is at most kMaxMenuDepth deep; the memo keeps shared items from being walked again.
std::size_t height(const MenuObject& node, std::unordered_map<const MenuObject*, std::size_t>& memo) {
  // A leaf or an empty menu has height 0, so a submenu holding just one plain item has height 1.
  if (node.items().empty()) return 0;
  if (auto it = memo.find(&node); it != memo.end()) return it->second;
  std::size_t deepest = 0;
  for (const auto& item : node.items()) deepest = std::max(deepest, 1 + height(*item, memo));
  memo.emplace(&node, deepest);
  return deepest;
}

}  // namespace

std::uint64_t next_menu_counter() { return g_menu_counter.fetch_add(1); }

// Every object above one object (and the object itself), with the number of ways down from each
// to it: a snapshot of that ancestor shows the object that many times.
struct MenuObject::Ancestry {
  std::vector<std::pair<MenuObject*, std::size_t>> paths;
  std::size_t depth_above = 0;
};

// Works in three steps: collect everything above by walking the back pointers, count the ways down
// from each to this object, then find the longest chain upwards. For an item in submenus A and B
// that both sit in menu M, the ways are 1 for A, 1 for B, 2 for M and 1 for the item itself, and
// `depth_above` is 2.
MenuObject::Ancestry MenuObject::ancestry() const {
  std::unordered_set<const MenuObject*> above{this};
  std::vector<const MenuObject*> pending{this};
  while (!pending.empty()) {
    const MenuObject* node = pending.back();
    pending.pop_back();
    // `m_parents` repeats an owner that holds this object twice, so only the first sighting is
    // queued.
    for (const MenuObject* parent : node->m_parents)
      if (above.insert(parent).second) pending.push_back(parent);
  }

  std::unordered_map<const MenuObject*, std::size_t> ways;
  auto count = [&](auto& self, const MenuObject* node) -> std::size_t {
    if (node == this) return 1;
    if (auto it = ways.find(node); it != ways.end()) return it->second;
    std::size_t total = 0;
    // Repeated entries are counted each time on purpose, since a snapshot shows each of them.
    // Items outside `above` cannot lead here and are skipped.
    for (const auto& item : node->m_items)
      if (above.contains(item.get())) total += self(self, item.get());
    ways.emplace(node, total);
    return total;
  };
  std::unordered_map<const MenuObject*, std::size_t> depths;
  auto depth = [&](auto& self, const MenuObject* node) -> std::size_t {
    if (auto it = depths.find(node); it != depths.end()) return it->second;
    std::size_t deepest = 0;
    for (const MenuObject* parent : node->m_parents) deepest = std::max(deepest, 1 + self(self, parent));
    depths.emplace(node, deepest);
    return deepest;
  };

  Ancestry result;
  for (const MenuObject* node : above)
    result.paths.emplace_back(const_cast<MenuObject*>(node), count(count, node));
  result.depth_above = depth(depth, this);
  return result;
}

// The id is copied out before `settings` is moved. The constructor is private, so
// `std::make_shared` cannot be used.
std::shared_ptr<MenuObject> MenuObject::create(MenuKind kind, MenuObjectSettings settings) {
  const std::uint64_t counter = next_menu_counter();
  std::string id = settings.id ? *settings.id : std::to_string(counter);
  return std::shared_ptr<MenuObject>(new MenuObject(kind, std::move(id), std::move(settings)));
}

MenuObject::MenuObject(MenuKind kind, std::string id, MenuObjectSettings settings)
    : m_kind(kind), m_id(std::move(id)), m_settings(std::move(settings)) {}

// No cached size above needs correcting: an owner would hold a shared pointer to this object and
// keep it alive.
MenuObject::~MenuObject() {
  // Whoever still holds an item of this menu must not see this menu as its owner any more.
  for (const auto& item : m_items) item->forget_parent(this);
}

// Erases one entry only, because there is one per occurrence; an item held twice by a menu needs
// two calls.
void MenuObject::forget_parent(const MenuObject* parent) {
  if (auto it = std::find(m_parents.begin(), m_parents.end(), parent); it != m_parents.end())
    m_parents.erase(it);
}

Result<void> MenuObject::check_insert(const MenuObject& item) const {
  if (!holds_items()) return fail("menu error: only a `Menu` or `Submenu` holds items");
  if (item.kind() == MenuKind::Menu) return fail("menu error: a `Menu` cannot be an item of another menu");
  if (item.contains(*this)) return fail("menu error: a menu item cannot be put inside itself");
  const Ancestry above = ancestry();
  std::unordered_map<const MenuObject*, std::size_t> memo;
  if (above.depth_above + 1 + height(item, memo) > kMaxMenuDepth)
    return fail("menu error: menus cannot be nested more than " + std::to_string(kMaxMenuDepth) +
                " levels deep");
  // A menu's expanded size counts the menu itself, which is none of the items it holds.
  for (const auto& [node, ways] : above.paths)
    if (node->m_expanded_size - 1 + item.m_expanded_size * ways > kMaxMenuNodes)
      return fail("menu error: a menu cannot hold more than " + std::to_string(kMaxMenuNodes) +
                  " items in all");
  return {};
}

// `item` must not be null. A failed check leaves the graph unchanged.
Result<void> MenuObject::insert(std::size_t position, std::shared_ptr<MenuObject> item) {
  if (auto ok = check_insert(*item); !ok) return ok;
  // Needs `item`, as does the back pointer below, so both come before it is moved into the list.
  for (const auto& [node, ways] : ancestry().paths) node->m_expanded_size += item->m_expanded_size * ways;
  item->m_parents.push_back(this);
  position = std::min(position, m_items.size());
  m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
  return {};
}

// Compares addresses, not ids, so another item with the same id is not taken out.
Result<void> MenuObject::remove(const MenuObject& item) {
  auto it = std::find_if(m_items.begin(), m_items.end(),
                         [&](const std::shared_ptr<MenuObject>& held) { return held.get() == &item; });
  if (it == m_items.end())
    return fail("menu error: This menu item is not a child of this `Menu` or `Submenu`");
  (void)remove_at(static_cast<std::size_t>(it - m_items.begin()));
  return {};
}

std::shared_ptr<MenuObject> MenuObject::remove_at(std::size_t position) {
  if (position >= m_items.size()) return nullptr;
  // This extra reference keeps the item alive after the erase, for `forget_parent` and for the
  // caller.
  std::shared_ptr<MenuObject> item = m_items[position];
  for (const auto& [node, ways] : ancestry().paths) node->m_expanded_size -= item->m_expanded_size * ways;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(position));
  item->forget_parent(this);
  return item;
}

std::shared_ptr<MenuObject> MenuObject::find_item(std::string_view id) const {
  for (const auto& item : m_items)
    if (item->id() == id) return item;
  return nullptr;
}

// The `seen` set keeps shared items from being searched more than once.
bool MenuObject::contains(const MenuObject& node) const {
  std::unordered_set<const MenuObject*> seen{this};
  std::vector<const MenuObject*> pending{this};
  while (!pending.empty()) {
    const MenuObject* current = pending.back();
    pending.pop_back();
    if (current == &node) return true;
    for (const auto& item : current->m_items)
      if (seen.insert(item.get()).second) pending.push_back(item.get());
  }
  return false;
}

// Shared items are expanded anew at each place they appear; the bounds enforced on insertion keep
// the recursion and the result limited.
MenuTree MenuObject::snapshot() const {
  MenuTree tree;
  tree.id = m_id;
  tree.kind = m_kind;
  const bool separator =
      m_settings.predefined && m_settings.predefined->action == PredefinedAction::Separator;
  // A separator's text is left out even if the page gave one.
  if (m_kind != MenuKind::Menu && !separator) tree.text = m_settings.text;
  tree.enabled = m_settings.enabled;
  if (m_kind == MenuKind::Check) tree.checked = m_settings.checked;
  if (m_settings.accelerator) tree.accelerator = canonical_text(*m_settings.accelerator);
  tree.icon = m_settings.icon;
  if (m_settings.predefined) {
    tree.predefined = std::string(predefined_name(m_settings.predefined->action));
    tree.about = m_settings.predefined->about;
  }
  tree.items.reserve(m_items.size());
  for (const auto& item : m_items) tree.items.push_back(item->snapshot());
  return tree;
}

}  // namespace orlith
