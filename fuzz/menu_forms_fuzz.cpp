// Menu requests are page JSON: the kind of `new`, its options, the item forms of an `items`
// list and the predefined items. The input is one JSON value, read as each of them. Beyond not
// crashing: what a form reads is what the page gave (rid and kind of an item it holds, the
// texts, flags and handler of a new one, the right count of items at each level), nesting
// stays within the menu depth, the options of `new` agree with the list reader on their
// `items`, and kind and predefined names read back to themselves.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "bridge/channel.hpp"
#include "commands/menu/item_forms.hpp"
#include "commands/menu/menu_object.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::Json;
using orlith::MenuKind;
using orlith::fuzz::check;
using orlith::fuzz::check_reason;

constexpr MenuKind kKinds[] = {MenuKind::Menu,    MenuKind::MenuItem, MenuKind::Predefined,
                               MenuKind::Submenu, MenuKind::Check,    MenuKind::Icon};

const Json* member(const Json& form, const char* key) {
  auto it = form.find(key);
  return it == form.end() || it->is_null() ? nullptr : &*it;
}

// An optional text or flag of a new item holds the page's value, or nothing when it gave none.
template <class T>
void check_field(const std::optional<T>& read, const Json& form, const char* key) {
  const Json* given = member(form, key);
  check(read.has_value() == (given != nullptr));
  if (read) check(given->get<T>() == *read);
}

void check_item(const orlith::ItemRequest& item, const Json& form, std::size_t submenu_depth);

void check_new_item(const orlith::NewItemRequest& item, const Json& form, std::size_t submenu_depth) {
  check(form.is_object());
  check_field(item.text, form, "text");
  if (item.kind == MenuKind::Predefined) {
    check(item.predefined.has_value() && form.contains("item"));
    check(!item.id && !item.enabled && !item.checked && !item.icon && !item.handler && item.items.empty());
    return;
  }
  check(item.text.has_value() && !item.predefined);
  check_field(item.id, form, "id");
  check_field(item.enabled, form, "enabled");
  check(item.checked.has_value() == (item.kind == MenuKind::Check));
  if (item.checked) check_field(item.checked, form, "checked");
  if (item.kind == MenuKind::Icon) check(item.icon.has_value());
  if (item.kind == MenuKind::Submenu) {
    check(!item.handler && !item.accelerator);
    const Json* items = member(form, "items");
    check(items && items->is_array() && items->size() == item.items.size());
    check(submenu_depth < orlith::kMaxMenuDepth);
    for (std::size_t i = 0; i < item.items.size(); ++i) check_item(item.items[i], (*items)[i], submenu_depth + 1);
    return;
  }
  check(item.items.empty());
  check(item.icon.has_value() == (item.kind == MenuKind::Icon));
  check_field(item.accelerator, form, "accelerator");
  if (const Json* handler = member(form, "handler")) {
    check(item.handler.has_value());
    check(orlith::Channel::parse_reference(*handler) == *item.handler);
  } else {
    check(!item.handler);
  }
}

void check_item(const orlith::ItemRequest& item, const Json& form, std::size_t submenu_depth) {
  if (const auto* existing = std::get_if<orlith::ExistingItemRequest>(&item.form)) {
    check(form.is_array() && form.size() == 2);
    check(form[0].is_number_integer() && form[0].get<std::uint64_t>() == existing->rid);
    check(form[1] == std::string(orlith::menu_kind_name(existing->kind)));
    return;
  }
  check_new_item(std::get<orlith::NewItemRequest>(item.form), form, submenu_depth);
}

void check_item_list(const Json& value) {
  const auto list = orlith::read_item_list(value);
  if (!list) {
    check_reason(list.error());
    if (value.is_array()) check(list.error().message == orlith::kNoItemFormReason);
    return;
  }
  check(value.is_array() && list->size() == value.size());
  for (std::size_t i = 0; i < list->size(); ++i) check_item((*list)[i], value[i], 0);
}

void check_new_options(const Json& value) {
  const Json* items = value.is_object() ? member(value, "items") : nullptr;
  const auto from_list = items ? orlith::read_item_list(*items) : orlith::Result<std::vector<orlith::ItemRequest>>{};
  for (MenuKind kind : kKinds) {
    const auto options = orlith::read_new_options(&value, kind);
    if (!options) {
      check_reason(options.error());
      continue;
    }
    check(value.is_object() && options->kind == kind);
    // The options' items are the list the list reader makes of them.
    check(from_list.has_value() && options->items.size() == from_list->size());
    check_field(options->text, value, "text");
    check_field(options->checked, value, "checked");
  }
}

void check_menu_kind(const Json& value) {
  const auto kind = orlith::read_menu_kind(value);
  if (!kind) {
    check_reason(kind.error());
    return;
  }
  check(value == std::string(orlith::menu_kind_name(*kind)));
}

void check_predefined(const Json& value) {
  const auto item = orlith::read_predefined_item(value);
  if (!item) {
    check_reason(item.error());
    return;
  }
  const auto name = orlith::predefined_name(item->action);
  const bool about = item->action == orlith::PredefinedAction::About;
  check(about || !item->about);
  check(orlith::predefined_default_text(item->action).has_value() ==
        (item->action != orlith::PredefinedAction::Separator));
  if (value.is_string()) {
    check(!about && value == std::string(name));
  } else {
    check(value.is_object() && value.size() == 1 && value.begin().key() == name);
  }
  // The name alone reads back to the same action (About only in the object form).
  const Json by_name = about ? Json{{std::string(name), nullptr}} : Json(std::string(name));
  const auto again = orlith::read_predefined_item(by_name);
  check(again && again->action == item->action && !again->about);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = orlith::fuzz::page_json(orlith::fuzz::as_text(data, size));
  if (!value) return 0;
  check_item_list(*value);
  check_new_options(*value);
  check_menu_kind(*value);
  check_predefined(*value);
  // A lone item form is read as the one item of a list.
  if (!value->is_array()) check_item_list(Json::array({*value}));
  return 0;
}
