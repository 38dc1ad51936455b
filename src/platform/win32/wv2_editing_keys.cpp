/*
 * Looks a menu's editing item up in a fixed table and builds the JSON for pressing and releasing
 * its Control shortcut.
 */
#include "platform/win32/wv2_editing_keys.hpp"

#include "base/json.hpp"

namespace orlith::win32 {
namespace {

struct EditingKey {
  std::string_view action;   // the standard item
  std::string_view command;  // the engine's editing command
  char letter;               // with Control, the item's shortcut
};

constexpr EditingKey kEditingKeys[] = {
    {"Copy", "copy", 'C'},           {"Cut", "cut", 'X'},   {"Paste", "paste", 'V'},
    {"SelectAll", "selectAll", 'A'}, {"Undo", "undo", 'Z'}, {"Redo", "redo", 'Y'},
};

constexpr int kControl = 2;  // the protocol's modifier bit

}  // namespace

std::optional<EditingKeyEvents> editing_key_events(std::string_view action) {
  for (const EditingKey& key : kEditingKeys) {
    if (key.action != action) continue;
    const char lower = static_cast<char>(key.letter - 'A' + 'a');
    // Windows' virtual key codes for letters equal their capital ASCII codes, so 'C' serves as 67
    // here, with "c" as the key and "KeyC" as the code.
    Json event{{"modifiers", kControl},
               {"windowsVirtualKeyCode", static_cast<int>(key.letter)},
               {"nativeVirtualKeyCode", static_cast<int>(key.letter)},
               {"key", std::string(1, lower)},
               {"code", std::string("Key") + key.letter}};
    // Copied before the command is added, so only the press carries it and the release cannot edit
    // a second time.
    Json press = event;
    press["type"] = "rawKeyDown";
    press["commands"] = Json::array({std::string(key.command)});
    event["type"] = "keyUp";
    return EditingKeyEvents{press.dump(), event.dump()};
  }
  return std::nullopt;
}

}  // namespace orlith::win32
