#pragma once
// What a page asks to be built, read from its JSON: the options of `new` and the item forms of an
// `items` list. Reading looks at nothing but the JSON; resource ids and icons are resolved when
// the objects are built (menu_builder.hpp).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "commands/menu/menu_icon.hpp"
#include "commands/menu/predefined_item.hpp"
#include "commands/resources/resource_table.hpp"
#include "platform/menu_system.hpp"

namespace orlith {

// The reason of the invalid-args message for an item that fits no form.
inline constexpr std::string_view kNoItemFormReason = "data did not match any of the accepted item forms";

// The page's text for a kind; the error is the reason of an invalid-args message.
Result<MenuKind> read_menu_kind(const Json& value);

struct ItemRequest;

// An object the page already holds, named by resource id and kind.
struct ExistingItemRequest {
  ResourceId rid = 0;
  MenuKind kind = MenuKind::MenuItem;
};

// A new object; each kind reads the fields that apply to it.
struct NewItemRequest {
  MenuKind kind = MenuKind::MenuItem;
  std::optional<std::string> id;
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;  // not parsed yet: a bad one only means "none"
  std::optional<IconValue> icon;
  std::optional<PredefinedRequest> predefined;
  std::vector<ItemRequest> items;
  std::optional<std::uint32_t> handler;  // callback id of the channel for activations
};

struct ItemRequest {
  std::variant<ExistingItemRequest, NewItemRequest> form;
};

// An `items` list. Fails with the invalid-args reason: not a list, an element that fits no form,
// or submenus nested more than kMaxMenuDepth deep.
Result<std::vector<ItemRequest>> read_item_list(const Json& value);

// The `options` of `new` (null: none) for an object of `kind`.
Result<NewItemRequest> read_new_options(const Json* options, MenuKind kind);

}  // namespace orlith
