/*
 * Turns a page's JSON into item requests without building any menu object. Each list element is
 * tried against the item forms in a fixed order, and the first that fits is taken. submenu_form
 * and read_list call each other for nested items and pass the depth along; a form that does not
 * fit lets the next one try, while nesting too deep ends the whole read. The options of a single
 * new object take a stricter path, where the first bad field is reported with its own reason.
 */
#include "commands/menu/item_forms.hpp"

#include "bridge/channel.hpp"
#include "bridge/command_args.hpp"
#include "commands/menu/menu_object.hpp"

namespace orlith {
namespace {

// read_menu_kind searches this list, so a kind left out of it could not be named by a page.
constexpr MenuKind kAllKinds[] = {MenuKind::Menu,    MenuKind::MenuItem, MenuKind::Predefined,
                                  MenuKind::Submenu, MenuKind::Check,    MenuKind::Icon};

// Why a list was not read. Nesting too deep refuses the whole value: no later form may take a
// submenu whose items were cut off for being too deep.
enum class ListFailure { NotAList, NoForm, TooDeep };
using FormResult = std::expected<std::optional<ItemRequest>, ListFailure>;
using ListResult = std::expected<std::vector<ItemRequest>, ListFailure>;

// A key of a form: absent or null is none; a value of the wrong type means the form does not fit.
template <class T>
bool read_key(const Json& object, const char* key, std::optional<T>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  auto value = ArgType<T>::read(*it);
  if (!value) return false;
  out = std::move(*value);
  return true;
}

// Works like read_key, but the value is a channel reference, so Channel parses it and its id is
// what is kept.
bool read_handler(const Json& object, std::optional<std::uint32_t>& out) {
  auto it = object.find("handler");
  if (it == object.end() || it->is_null()) return true;
  auto id = Channel::parse_reference(*it);
  if (!id) return false;
  out = *id;
  return true;
}

bool read_icon(const Json& object, std::optional<IconValue>& out) {
  auto it = object.find("icon");
  if (it == object.end() || it->is_null()) return true;
  auto icon = read_icon_value(*it);
  if (!icon) return false;
  out = std::move(*icon);
  return true;
}

// A pair such as [7, "Submenu"]. The size is checked before the elements are indexed; whether
// resource 7 really is a submenu is not looked at here.
std::optional<ItemRequest> existing_form(const Json& value) {
  if (!value.is_array() || value.size() != 2) return std::nullopt;
  auto rid = ArgType<std::uint32_t>::read(value[0]);
  auto kind = read_menu_kind(value[1]);
  if (!rid || !kind) return std::nullopt;
  return ItemRequest{ExistingItemRequest{*rid, *kind}};
}

std::optional<ItemRequest> predefined_form(const Json& value) {
  auto item = value.find("item");
  // The `item` key marks this form. Without it, or with one that cannot be read, the object goes
  // on to the later forms.
  if (item == value.end()) return std::nullopt;
  auto predefined = read_predefined_item(*item);
  if (!predefined) return std::nullopt;
  NewItemRequest request{.kind = MenuKind::Predefined};
  request.predefined = std::move(*predefined);
  if (!read_key(value, "text", request.text)) return std::nullopt;
  return ItemRequest{std::move(request)};
}

// The keys every item form may have besides its own; `text` is required by all of them.
bool read_common(const Json& value, NewItemRequest& request, bool with_handler, bool with_accelerator) {
  if (!read_key(value, "id", request.id) || !read_key(value, "text", request.text) ||
      !read_key(value, "enabled", request.enabled))
    return false;
  if (with_handler && !read_handler(value, request.handler)) return false;
  if (with_accelerator && !read_key(value, "accelerator", request.accelerator)) return false;
  // read_key accepts a missing or null `text`, so its presence has to be tested separately.
  return request.text.has_value();
}

std::optional<ItemRequest> check_form(const Json& value) {
  NewItemRequest request{.kind = MenuKind::Check};
  if (!read_common(value, request, true, true)) return std::nullopt;
  // The second test asks whether the key was given, not whether it is true: `"checked": false`
  // still makes a check item, while a missing key leaves the object to later forms.
  if (!read_key(value, "checked", request.checked) || !request.checked) return std::nullopt;
  return ItemRequest{std::move(request)};
}

std::optional<ItemRequest> icon_form(const Json& value) {
  NewItemRequest request{.kind = MenuKind::Icon};
  if (!read_common(value, request, true, true)) return std::nullopt;
  // As with `checked`, the icon must be present, or each plain item with a text would become an
  // icon item.
  if (!read_icon(value, request.icon) || !request.icon) return std::nullopt;
  return ItemRequest{std::move(request)};
}

// Declared ahead because submenu_form and read_list call each other.
ListResult read_list(const Json& value, std::size_t depth);

FormResult submenu_form(const Json& value, std::size_t depth) {
  NewItemRequest request{.kind = MenuKind::Submenu};
  if (!read_common(value, request, false, false) || !read_icon(value, request.icon)) return std::nullopt;
  auto items = value.find("items");
  if (items == value.end() || !items->is_array()) return std::nullopt;
  // The outermost list has depth 0. With a limit of 2, submenus in lists at depth 0 and 1 would be
  // read and one at depth 2 refused. This also bounds the recursion that page input can cause.
  if (depth >= kMaxMenuDepth) return std::unexpected(ListFailure::TooDeep);
  auto list = read_list(*items, depth + 1);
  if (!list) {
    // A nested item that fits no form only means this is not a submenu, so the plain form is still
    // tried; the depth error must travel up unchanged.
    if (list.error() == ListFailure::TooDeep) return std::unexpected(list.error());
    return std::nullopt;
  }
  request.items = std::move(*list);
  return ItemRequest{std::move(request)};
}

// Unknown keys are ignored, so this fits nearly any object with a text and has to be tried last.
std::optional<ItemRequest> plain_form(const Json& value) {
  NewItemRequest request{.kind = MenuKind::MenuItem};
  if (!read_common(value, request, true, true)) return std::nullopt;
  return ItemRequest{std::move(request)};
}

FormResult read_form(const Json& value, std::size_t depth) {
  // The one form that is an array, so it comes before non-objects are turned away.
  if (auto existing = existing_form(value)) return existing;
  if (!value.is_object()) return std::nullopt;
  if (auto predefined = predefined_form(value)) return predefined;
  // Order decides when several forms fit: an object with both `checked` and `icon` becomes a check
  // item, and its icon is not read.
  if (auto check = check_form(value)) return check;
  if (auto icon = icon_form(value)) return icon;
  auto submenu = submenu_form(value, depth);
  // There are two layers here: an error is the depth failure, a filled optional is a submenu. Both
  // go back as they are; an empty optional falls through to the plain form.
  if (!submenu || *submenu) return submenu;
  return plain_form(value);
}

ListResult read_list(const Json& value, std::size_t depth) {
  if (!value.is_array()) return std::unexpected(ListFailure::NotAList);
  std::vector<ItemRequest> out;
  out.reserve(value.size());
  for (const Json& element : value) {
    auto form = read_form(element, depth);
    if (!form) return std::unexpected(form.error());
    // One element without a form fails the whole list; the items read before it are dropped.
    if (!*form) return std::unexpected(ListFailure::NoForm);
    out.push_back(std::move(**form));
  }
  return out;
}

}  // namespace

Result<MenuKind> read_menu_kind(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a menu item kind"));
  const auto& text = value.get_ref<const std::string&>();
  for (MenuKind kind : kAllKinds)
    if (menu_kind_name(kind) == text) return kind;
  return fail("unknown variant `" + text +
              "`, expected one of `Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`");
}

Result<std::vector<ItemRequest>> read_item_list(const Json& value) {
  auto list = read_list(value, 0);
  if (list) return std::move(*list);
  // The other two failures, no form and too deep, share one message, so the page cannot tell them
  // apart.
  if (list.error() == ListFailure::NotAList) return std::unexpected(invalid_type(value, "a sequence"));
  return fail(std::string(kNoItemFormReason));
}

// No key is required here, and `kind` is stored without limiting which keys are read; a missing
// key stays none.
Result<NewItemRequest> read_new_options(const Json* options, MenuKind kind) {
  NewItemRequest request{.kind = kind};
  if (!options) return request;
  if (!options->is_object()) return std::unexpected(invalid_type(*options, "a map"));
  const Json& value = *options;
  // Treats null and absent keys as read_key does, but keeps the reader's error so the page learns
  // what was wrong.
  auto typed = [&](const char* key, auto& out) -> Result<void> {
    using T = typename std::remove_reference_t<decltype(out)>::value_type;
    auto it = value.find(key);
    if (it == value.end() || it->is_null()) return {};
    auto read = ArgType<T>::read(*it);
    if (!read) return std::unexpected(read.error());
    out = std::move(*read);
    return {};
  };
  // All five reads run, in the order written, before the loop starts. If `text` and `enabled` are
  // both bad, the error for `text` is returned.
  for (auto ok : {typed("id", request.id), typed("text", request.text), typed("enabled", request.enabled),
                  typed("checked", request.checked), typed("accelerator", request.accelerator)})
    if (!ok) return std::unexpected(ok.error());
  if (auto it = value.find("item"); it != value.end() && !it->is_null()) {
    auto item = read_predefined_item(*it);
    if (!item) return std::unexpected(item.error());
    request.predefined = std::move(*item);
  }
  if (auto it = value.find("icon"); it != value.end() && !it->is_null()) {
    auto icon = read_icon_value(*it);
    if (!icon) return std::unexpected(icon.error());
    request.icon = std::move(*icon);
  }
  if (auto it = value.find("items"); it != value.end() && !it->is_null()) {
    // Nested items go through the list reader, so their depth is counted from 0 again.
    auto items = read_item_list(*it);
    if (!items) return std::unexpected(items.error());
    request.items = std::move(*items);
  }
  return request;
}

}  // namespace orlith
