/*
 * Turns menu trees into JSON observations and carries the simulated user's pick back to the shell.
 * Setting a menu or opening a popup builds a full snapshot of the given tree and hands it to the
 * observer; no tree is kept here. The way back is separate: a handler is stored under the mutex,
 * and activating an id calls it.
 */
#include "platform/headless/headless_menus.hpp"

#include "platform/headless/headless_window_system.hpp"

namespace orlith::headless {
namespace {

// A named icon becomes a plain string; an image is reported by its size alone, so a 16 by 16 image
// gives width 16 and height 16.
Json icon_json(const MenuIcon& icon) {
  if (const auto* name = std::get_if<std::string>(&icon)) return *name;
  const auto& image = std::get<MenuIconImage>(icon);
  return Json{{"width", image.width}, {"height", image.height}};
}

Json about_json(const AboutMetadata& about) {
  Json out = Json::object();
  // An absent value leaves its key out instead of writing null.
  auto put = [&out](const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
  };
  put("name", about.name);
  put("version", about.version);
  put("shortVersion", about.short_version);
  if (about.authors) out["authors"] = *about.authors;
  put("comments", about.comments);
  put("copyright", about.copyright);
  put("license", about.license);
  put("website", about.website);
  put("websiteLabel", about.website_label);
  put("credits", about.credits);
  if (about.icon) out["icon"] = icon_json(*about.icon);
  return out;
}

// The outer key tells the reader which unit the numbers are in: a logical x of 10 and y of 20
// gives {"Logical": {"x": 10, "y": 20}}.
Json menu_position_json(const MenuPosition& at) {
  if (const auto* logical = std::get_if<LogicalMenuPosition>(&at))
    return Json{{"Logical", {{"x", logical->x}, {"y", logical->y}}}};
  const auto& physical = std::get<PhysicalMenuPosition>(at);
  return Json{{"Physical", {{"x", physical.x}, {"y", physical.y}}}};
}

// A window that is not a HeadlessWindow yields an empty label instead of failing.
std::string window_label(const NativeWindow& window) {
  const auto* headless = dynamic_cast<const HeadlessWindow*>(&window);
  return headless ? headless->label() : std::string();
}

}  // namespace

Json menu_tree_json(const MenuTree& tree) {
  Json node{{"id", tree.id}, {"kind", std::string(menu_kind_name(tree.kind))}};
  if (tree.text) node["text"] = *tree.text;
  node["enabled"] = tree.enabled;
  if (tree.checked) node["checked"] = *tree.checked;
  if (tree.accelerator) node["accelerator"] = *tree.accelerator;
  if (tree.icon) node["icon"] = icon_json(*tree.icon);
  if (tree.predefined) node["predefined"] = *tree.predefined;
  if (tree.about) node["about"] = about_json(*tree.about);
  // Menus and submenus write items even when they have no children, so a reader can tell an empty
  // submenu from a plain entry.
  if (tree.kind == MenuKind::Menu || tree.kind == MenuKind::Submenu) {
    Json items = Json::array();
    for (const MenuTree& child : tree.items) items.push_back(menu_tree_json(child));
    node["items"] = std::move(items);
  }
  return node;
}

void HeadlessMenus::set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) {
  m_observer(Json{{"op", "window_menu"},
                  {"window", window_label(window)},
                  {"menu", menu ? menu_tree_json(*menu) : Json()}});
}

void HeadlessMenus::set_app_menu(const std::optional<MenuTree>& menu) {
  m_observer(Json{{"op", "app_menu"}, {"menu", menu ? menu_tree_json(*menu) : Json()}});
}

void HeadlessMenus::popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) {
  m_observer(Json{{"op", "popup"},
                  {"window", window_label(window)},
                  {"at", at ? menu_position_json(*at) : Json()},
                  {"menu", menu_tree_json(menu)}});
}

void HeadlessMenus::set_activation_handler(std::function<void(const std::string& id)> handler) {
  std::lock_guard lock(m_mutex);
  m_on_activate = std::move(handler);
}

void HeadlessMenus::activate(const std::string& id) {
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard lock(m_mutex);
    // The handler is copied so that it runs without the lock and may install another handler; with
    // none set, the id is dropped.
    handler = m_on_activate;
  }
  if (handler) handler(id);
}

}  // namespace orlith::headless
