#pragma once
// The items whose action is one of the platform's standard actions (copy, quit, about...), with
// the texts they show when the page gives none.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "commands/menu/menu_icon.hpp"
#include "platform/menu_system.hpp"

namespace orlith {

enum class PredefinedAction {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services
};

// "Copy", "SelectAll", ...
std::string_view predefined_name(PredefinedAction action);
// The text an item shows without one of its own ("&" marks the access key); none for a
// separator.
std::optional<std::string_view> predefined_default_text(PredefinedAction action);

// The About dialog's metadata as the page gave it: the texts as they will be shown, the icon
// still to be turned into pixels.
struct AboutRequest {
  AboutMetadata texts;  // `icon` unused
  std::optional<IconValue> icon;
};

struct PredefinedRequest {
  PredefinedAction action = PredefinedAction::Separator;
  std::optional<AboutRequest> about;  // About only, when the page gave metadata
};

// The page's `item` value: a name as a text, or an object whose one key is a name ({"About":
// metadata or null}; the other names take null there). "About" needs the object form, since it
// carries the dialog's metadata. The error is the reason of an invalid-args message.
Result<PredefinedRequest> read_predefined_item(const Json& value);

}  // namespace orlith
