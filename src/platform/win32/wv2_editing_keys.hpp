#pragma once
// The editing items of the menus act in the page as the engine's own shortcut keys do. A
// scripted edit command lacks the user's gesture (and the runtime ignores a scripted paste
// altogether), so the item's key press goes to the page through the runtime's protocol with the
// engine's editing command attached: the page's engine edits with the clipboard as for the key.
#include <optional>
#include <string>
#include <string_view>

namespace orlith::win32 {

// The protocol method that takes the key presses.
inline constexpr std::wstring_view kKeyEventMethod = L"Input.dispatchKeyEvent";

// The parameters of the key's press and of its release, as JSON texts.
struct EditingKeyEvents {
  std::string press;
  std::string release;
};

// None for an action that is no editing action.
std::optional<EditingKeyEvents> editing_key_events(std::string_view action);

}  // namespace orlith::win32
