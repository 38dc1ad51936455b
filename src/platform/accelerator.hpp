#pragma once
// The key combination a page gives a menu item, as "Ctrl+Shift+Q": modifier tokens, then one
// key, joined by "+", with white space around tokens and letter case ignored.
// It sits beside the menu seam: the menus keep it, and every backend turns it into its own keys.
#include <optional>
#include <string>
#include <string_view>

namespace orlith {

struct Accelerator {
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool super = false;  // the Windows logo key
  // The key's first spelling in the key table, upper case: "Q", "7", "F5", "`", "ARROWLEFT",
  // "ESC", "NUM0", "VOLUMEUP". Every alias of a key gives the same text.
  std::string key;

  friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

// None when `text` is not an accelerator: an empty token, an unknown token, a key before the
// last token, or no key at all. Page input: linear in its length, whatever it holds.
std::optional<Accelerator> parse_accelerator(std::string_view text);

// Modifiers in the order Ctrl, Alt, Shift, Super, then the key: "Ctrl+Alt+Shift+Super+Q".
// Parses back to the same accelerator.
std::string canonical_text(const Accelerator& accelerator);

}  // namespace orlith
