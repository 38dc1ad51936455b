#pragma once
// What the platform's standard menu items (copy, minimize, about...) do in a Windows window.
// "Fullscreen", "HideOthers", "ShowAll" and "Services" belong to other desktops and mean nothing
// here: they are shown but cannot be chosen.
#include <optional>
#include <string_view>

#include "platform/menu_system.hpp"
#include "platform/win32/win32_native_window.hpp"

namespace orlith::win32 {

// Whether the item named `action` ("Copy", "Hide"...) does anything here. "Quit" does, but acts
// on every window, so it is left to the menus, which know them all.
bool is_windows_action(std::string_view action);

// "Copy", "Cut", "Paste", "SelectAll", "Undo" and "Redo".
bool is_editing_action(std::string_view action);

// The shortcut Windows programs show beside a standard editing item ("Ctrl+C" for "Copy"). The
// control that has the keyboard focus answers those keys itself, so they are only shown.
std::optional<std::string_view> standard_shortcut(std::string_view action);

// Runs `action` in `window`; nothing for an action that has no meaning here (or for "Quit").
// The editing actions go to the control with the keyboard focus, when it is inside `window`.
void run_window_action(Win32NativeWindow& window, std::string_view action,
                       const std::optional<AboutMetadata>& about);

// The About box for `about`: every field given, in the order a reader looks for them.
TaskDialog about_dialog(const AboutMetadata& about);

}  // namespace orlith::win32
