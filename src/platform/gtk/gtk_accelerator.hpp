#pragma once
// Keyboard access to menu items: the accelerator text the core hands over ("Ctrl+Shift+Q") as a
// GDK key and modifier mask, and item texts with "&" access keys as GTK mnemonic labels.
#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <string_view>

namespace orlith::gtk {

struct GtkAccelerator {
  guint key = 0;  // a GDK keyval; letters in lower case, as GTK matches them
  GdkModifierType modifiers = GdkModifierType(0);

  friend bool operator==(const GtkAccelerator&, const GtkAccelerator&) = default;
};

// None for a text that is no accelerator or names a key GDK has no keyval for: such an item
// simply gets no shortcut.
std::optional<GtkAccelerator> gtk_accelerator_from_text(std::string_view text);

// "&Copy" -> "_Copy": "&" marks the access key, "&&" is a literal "&", and a literal "_" is
// doubled so GTK does not take it for a mnemonic.
std::string mnemonic_label(std::string_view text);

}  // namespace orlith::gtk
