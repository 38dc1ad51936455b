#pragma once
// What the platform's standard menu items (copy, minimize, about...) do in a GTK window. Those
// with no meaning on a Linux desktop are shown but cannot be chosen.
#include <optional>
#include <string_view>

#include "platform/gtk/gtk_native_window.hpp"
#include "platform/menu_system.hpp"

namespace orlith::gtk {

// Whether the item named `action` ("Copy", "Hide"...) does anything here. "Quit" does, but acts
// on every window, so it is left to the menus, which know them all.
bool is_linux_action(std::string_view action);

// Runs `action` on `window`; nothing for an action that has no meaning here (or for "Quit").
void run_window_action(GtkNativeWindow& window, std::string_view action,
                       const std::optional<AboutMetadata>& about);

// Opens the About dialog over `parent` (may be null) without waiting for it; it goes away when
// answered.
void show_about_dialog(GtkWindow* parent, const AboutMetadata& about);

}  // namespace orlith::gtk
