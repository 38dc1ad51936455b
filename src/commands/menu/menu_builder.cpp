/*
 * Builds a menu graph from parsed page requests. `build` fills a settings object according to the
 * kind, creates the menu object and inserts its items, while `build_items` sends each entry either
 * back to `build` or to a lookup in the resource table, so nested menus are handled by mutual
 * recursion. Handlers collect in one list across the whole recursion, those of nested items before
 * their menu's own. The first error stops the work and is passed up unchanged.
 */
#include "commands/menu/menu_builder.hpp"

namespace orlith {
namespace {

bool takes_accelerator(MenuKind kind) {
  return kind == MenuKind::MenuItem || kind == MenuKind::Check || kind == MenuKind::Icon;
}

// An empty optional means the request had no predefined part and is not an error; an error comes
// only from an icon that cannot become pixels.
Result<std::optional<PredefinedItem>> predefined_item(const NewItemRequest& request,
                                                      const ResourceTable& table) {
  if (!request.predefined) return std::optional<PredefinedItem>{};
  PredefinedItem item{.action = request.predefined->action, .about = std::nullopt};
  if (const auto& about = request.predefined->about) {
    item.about = about->texts;
    if (about->icon) {
      auto image = to_native_image(*about->icon, table);
      if (!image) return std::unexpected(image.error());
      item.about->icon = std::move(*image);
    }
  }
  return std::optional<PredefinedItem>(std::move(item));
}

}  // namespace

Result<std::shared_ptr<MenuObject>> find_menu_object(const ResourceTable& table, ResourceId rid,
                                                     MenuKind kind) {
  auto object = table.get_as<MenuObject>(rid);
  // A resource of another kind gives the same error as an unknown id, so callers cannot tell the
  // two apart.
  if (!object || object->kind() != kind) return fail(invalid_resource_id_message(rid));
  return object;
}

Result<std::shared_ptr<MenuObject>> MenuBuilder::existing(const ExistingItemRequest& request) const {
  return find_menu_object(m_table, request.rid, request.kind);
}

Result<std::shared_ptr<MenuObject>> MenuBuilder::build(const NewItemRequest& request) {
  const MenuKind kind = request.kind;
  MenuObjectSettings settings;
  // A predefined item never takes the page's id; with none set, `MenuObject::create` uses the
  // counter's text.
  if (kind != MenuKind::Predefined) settings.id = request.id;
  if (kind != MenuKind::Menu && kind != MenuKind::Predefined)
    settings.enabled = request.enabled.value_or(true);
  if (kind == MenuKind::Check) settings.checked = request.checked.value_or(false);
  if (takes_accelerator(kind) && request.accelerator)
    settings.accelerator = parse_accelerator(*request.accelerator);  // a bad one is simply none

  if (kind == MenuKind::Predefined) {
    // Must come before the default text below, which dereferences `request.predefined`.
    if (!request.predefined) return fail("a `Predefined` item needs its `item`");
    auto item = predefined_item(request, m_table);
    if (!item) return std::unexpected(item.error());
    settings.predefined = std::move(*item);
    // A text from the page wins even when it is empty. A separator has no default and ends up with
    // an empty text.
    settings.text = request.text
                        ? *request.text
                        : std::string(predefined_default_text(request.predefined->action).value_or(""));
  } else if (kind != MenuKind::Menu) {
    settings.text = request.text.value_or("");
  }

  if (kind == MenuKind::Icon || kind == MenuKind::Submenu) {
    if (request.icon) {
      auto icon = to_native_icon(*request.icon, m_table);
      if (!icon) return std::unexpected(icon.error());
      settings.icon = std::move(*icon);
    } else if (kind == MenuKind::Icon) {
      settings.icon = MenuIcon{std::string("User")};
    }
  }

  std::vector<std::shared_ptr<MenuObject>> items;
  if (kind == MenuKind::Menu || kind == MenuKind::Submenu) {
    // Items draw their counter values before their menu does: with the counter at 1000, a submenu
    // of two new items gets 1002 and the items 1000 and 1001.
    auto built = build_items(request.items);
    if (!built) return std::unexpected(built.error());
    items = std::move(*built);
  }

  // If an insert below fails, dropping `object` runs its destructor, which also removes it from
  // the parent lists of existing items already inserted.
  auto object = MenuObject::create(kind, std::move(settings));
  for (auto& item : items)
    if (auto ok = object->insert(object->items().size(), std::move(item)); !ok)
      return std::unexpected(ok.error());
  // Uses the object's final id, so a handler also works for an id made from the counter.
  if (request.handler) m_handlers.emplace_back(object->id(), *request.handler);
  return object;
}

Result<std::vector<std::shared_ptr<MenuObject>>> MenuBuilder::build_items(
    const std::vector<ItemRequest>& requests) {
  std::vector<std::shared_ptr<MenuObject>> out;
  out.reserve(requests.size());
  for (const ItemRequest& request : requests) {
    auto object = std::visit(
        [this](const auto& form) -> Result<std::shared_ptr<MenuObject>> {
          if constexpr (std::is_same_v<std::decay_t<decltype(form)>, ExistingItemRequest>)
            return existing(form);
          else
            return build(form);
        },
        request.form);
    if (!object) return std::unexpected(object.error());
    out.push_back(std::move(*object));
  }
  return out;
}

}  // namespace orlith
