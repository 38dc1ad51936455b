#include "commands/menu/default_menu.hpp"

#include <initializer_list>

namespace orlith {
namespace {

std::shared_ptr<MenuObject> predefined(PredefinedAction action,
                                       std::optional<AboutMetadata> about = std::nullopt) {
  MenuObjectSettings settings;
  settings.text = std::string(predefined_default_text(action).value_or(""));
  settings.predefined = PredefinedItem{.action = action, .about = std::move(about)};
  return MenuObject::create(MenuKind::Predefined, std::move(settings));
}

// The items exist before their menu, so the menu takes the counter value after theirs.
std::shared_ptr<MenuObject> holding(MenuKind kind, MenuObjectSettings settings,
                                    std::initializer_list<std::shared_ptr<MenuObject>> items) {
  auto menu = MenuObject::create(kind, std::move(settings));
  // A handful of fresh items: far inside every bound, so this cannot fail.
  for (const auto& item : items) (void)menu->insert(menu->items().size(), item);
  return menu;
}

std::shared_ptr<MenuObject> submenu(std::string text, std::optional<std::string> id,
                                    std::initializer_list<std::shared_ptr<MenuObject>> items) {
  MenuObjectSettings settings;
  settings.id = std::move(id);
  settings.text = std::move(text);
  return holding(MenuKind::Submenu, std::move(settings), items);
}

}  // namespace

AboutMetadata default_about_metadata(const FamilyContext& context) {
  AboutMetadata about;
  about.name = context.package_info.name;
  about.version = context.package_info.version.to_string();
  about.copyright = context.config.bundle.copyright;
  if (context.config.bundle.publisher)
    about.authors = std::vector<std::string>{*context.config.bundle.publisher};
  return about;
}

std::shared_ptr<MenuObject> build_default_menu(const FamilyContext& context) {
  using enum PredefinedAction;
  // Arguments are evaluated in an unspecified order, so each item is made in a statement of
  // its own: the ids follow the menu's order.
  auto close = predefined(CloseWindow);
  auto quit = predefined(Quit);
  auto file = submenu("File", std::nullopt, {close, quit});

  auto undo = predefined(Undo);
  auto redo = predefined(Redo);
  auto separator = predefined(Separator);
  auto cut = predefined(Cut);
  auto copy = predefined(Copy);
  auto paste = predefined(Paste);
  auto select_all = predefined(SelectAll);
  auto edit = submenu("Edit", std::nullopt, {undo, redo, separator, cut, copy, paste, select_all});

  auto minimize = predefined(Minimize);
  auto maximize = predefined(Maximize);
  auto close_window = predefined(CloseWindow);
  auto window = submenu("Window", std::string(kWindowMenuId), {minimize, maximize, close_window});

  auto about = predefined(About, default_about_metadata(context));
  auto help = submenu("Help", std::string(kHelpMenuId), {about});

  return holding(MenuKind::Menu, MenuObjectSettings{}, {file, edit, window, help});
}

}  // namespace orlith
