#include "platform/gtk/gtk_accelerator.hpp"

#include "platform/accelerator.hpp"

namespace orlith::gtk {
namespace {

struct NamedKey {
  std::string_view name;  // the key as the core spells it in canonical text
  guint key;
};

// Every key with a name of its own in the core's key table. Letters, digits, number-pad digits
// and function keys follow patterns and are read in `keyval_of`.
constexpr NamedKey kNamedKeys[] = {
    {"`", GDK_KEY_grave},
    {"\\", GDK_KEY_backslash},
    {"[", GDK_KEY_bracketleft},
    {"]", GDK_KEY_bracketright},
    {",", GDK_KEY_comma},
    {"=", GDK_KEY_equal},
    {"-", GDK_KEY_minus},
    {".", GDK_KEY_period},
    {"'", GDK_KEY_apostrophe},
    {";", GDK_KEY_semicolon},
    {"/", GDK_KEY_slash},
    {"BACKSPACE", GDK_KEY_BackSpace},
    {"CAPSLOCK", GDK_KEY_Caps_Lock},
    {"ENTER", GDK_KEY_Return},
    {"SPACE", GDK_KEY_space},
    {"TAB", GDK_KEY_Tab},
    {"DELETE", GDK_KEY_Delete},
    {"END", GDK_KEY_End},
    {"HOME", GDK_KEY_Home},
    {"INSERT", GDK_KEY_Insert},
    {"PAGEDOWN", GDK_KEY_Page_Down},
    {"PAGEUP", GDK_KEY_Page_Up},
    {"ARROWDOWN", GDK_KEY_Down},
    {"ARROWLEFT", GDK_KEY_Left},
    {"ARROWRIGHT", GDK_KEY_Right},
    {"ARROWUP", GDK_KEY_Up},
    {"ESC", GDK_KEY_Escape},
    {"PRINTSCREEN", GDK_KEY_Print},
    {"SCROLLLOCK", GDK_KEY_Scroll_Lock},
    {"NUMLOCK", GDK_KEY_Num_Lock},
    {"NUMADD", GDK_KEY_KP_Add},
    {"NUMDECIMAL", GDK_KEY_KP_Decimal},
    {"NUMDIVIDE", GDK_KEY_KP_Divide},
    {"NUMENTER", GDK_KEY_KP_Enter},
    {"NUMEQUAL", GDK_KEY_KP_Equal},
    {"NUMMULTIPLY", GDK_KEY_KP_Multiply},
    {"NUMSUBTRACT", GDK_KEY_KP_Subtract},
    {"VOLUMEDOWN", GDK_KEY_AudioLowerVolume},
    {"VOLUMEMUTE", GDK_KEY_AudioMute},
    {"VOLUMEUP", GDK_KEY_AudioRaiseVolume},
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `key` is the core's key text: upper case, one spelling per key.
std::optional<guint> keyval_of(std::string_view key) {
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return guint{GDK_KEY_a} + guint(key[0] - 'A');
  if (key.size() == 1 && is_digit(key[0])) return guint{GDK_KEY_0} + guint(key[0] - '0');
  if (key.size() == 4 && key.starts_with("NUM") && is_digit(key[3]))
    return guint{GDK_KEY_KP_0} + guint(key[3] - '0');
  // The core only lets "F1" to "F24" through; GDK numbers them without gaps.
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && is_digit(key[1]) &&
      (key.size() == 2 || is_digit(key[2]))) {
    const guint number = key.size() == 2 ? guint(key[1] - '0') : guint(key[1] - '0') * 10 + guint(key[2] - '0');
    if (number >= 1 && number <= 24) return guint{GDK_KEY_F1} + (number - 1);
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys)
    if (named.name == key) return named.key;
  return std::nullopt;
}

}  // namespace

std::optional<GtkAccelerator> gtk_accelerator_from_text(std::string_view text) {
  // The core's own reader, so every spelling the core writes (and the aliases it accepts) means
  // the same key here.
  const std::optional<Accelerator> parsed = parse_accelerator(text);
  if (!parsed) return std::nullopt;
  const std::optional<guint> key = keyval_of(parsed->key);
  if (!key) return std::nullopt;
  guint modifiers = 0;
  if (parsed->ctrl) modifiers |= GDK_CONTROL_MASK;
  if (parsed->alt) modifiers |= GDK_MOD1_MASK;
  if (parsed->shift) modifiers |= GDK_SHIFT_MASK;
  if (parsed->super) modifiers |= GDK_SUPER_MASK;
  return GtkAccelerator{*key, GdkModifierType(modifiers)};
}

std::string mnemonic_label(std::string_view text) {
  std::string label;
  label.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      label += "__";
    } else if (c != '&') {
      label += c;
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      label += '&';
      ++i;
    } else if (i + 1 < text.size()) {
      label += '_';  // the next character is the access key
    }
    // A lone "&" at the end marks nothing and is dropped.
  }
  return label;
}

}  // namespace orlith::gtk
