#include "platform/win32/win32_accelerator.hpp"

#include <string_view>

namespace orlith::win32 {
namespace {

struct NamedKey {
  std::string_view name;   // the key as the core spells it in canonical text
  WORD virtual_key;        // 0: shown only, no table entry can hold it
  std::string_view label;  // as a Windows menu shows it
};

// Every key with a name of its own in the core's key table. Letters, digits, number-pad digits
// and function keys follow patterns and are read in `key_of`.
constexpr NamedKey kNamedKeys[] = {
    {"`", VK_OEM_3, "`"},
    {"\\", VK_OEM_5, "\\"},
    {"[", VK_OEM_4, "["},
    {"]", VK_OEM_6, "]"},
    {",", VK_OEM_COMMA, ","},
    {"=", VK_OEM_PLUS, "="},
    {"-", VK_OEM_MINUS, "-"},
    {".", VK_OEM_PERIOD, "."},
    {"'", VK_OEM_7, "'"},
    {";", VK_OEM_1, ";"},
    {"/", VK_OEM_2, "/"},
    {"BACKSPACE", VK_BACK, "Backspace"},
    {"CAPSLOCK", VK_CAPITAL, "Caps Lock"},
    {"ENTER", VK_RETURN, "Enter"},
    {"SPACE", VK_SPACE, "Space"},
    {"TAB", VK_TAB, "Tab"},
    {"DELETE", VK_DELETE, "Del"},
    {"END", VK_END, "End"},
    {"HOME", VK_HOME, "Home"},
    {"INSERT", VK_INSERT, "Ins"},
    {"PAGEDOWN", VK_NEXT, "PgDn"},
    {"PAGEUP", VK_PRIOR, "PgUp"},
    {"ARROWDOWN", VK_DOWN, "Down"},
    {"ARROWLEFT", VK_LEFT, "Left"},
    {"ARROWRIGHT", VK_RIGHT, "Right"},
    {"ARROWUP", VK_UP, "Up"},
    {"ESC", VK_ESCAPE, "Esc"},
    {"PRINTSCREEN", 0, "PrtScn"},
    {"SCROLLLOCK", VK_SCROLL, "Scroll Lock"},
    {"NUMLOCK", VK_NUMLOCK, "Num Lock"},
    {"NUMADD", VK_ADD, "Num +"},
    {"NUMDECIMAL", VK_DECIMAL, "Num ."},
    {"NUMDIVIDE", VK_DIVIDE, "Num /"},
    {"NUMENTER", 0, "Num Enter"},
    {"NUMEQUAL", VK_OEM_NEC_EQUAL, "Num ="},
    {"NUMMULTIPLY", VK_MULTIPLY, "Num *"},
    {"NUMSUBTRACT", VK_SUBTRACT, "Num -"},
    {"VOLUMEDOWN", VK_VOLUME_DOWN, "Volume Down"},
    {"VOLUMEMUTE", VK_VOLUME_MUTE, "Volume Mute"},
    {"VOLUMEUP", VK_VOLUME_UP, "Volume Up"},
};

struct Key {
  WORD virtual_key = 0;
  std::string label;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `key` is the core's key text: upper case, one spelling per key.
std::optional<Key> key_of(std::string_view key) {
  // Letters and digits are their own virtual keys.
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || is_digit(key[0])))
    return Key{static_cast<WORD>(key[0]), std::string(key)};
  if (key.size() == 4 && key.starts_with("NUM") && is_digit(key[3]))
    return Key{static_cast<WORD>(VK_NUMPAD0 + (key[3] - '0')), "Num " + std::string(1, key[3])};
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' && is_digit(key[1]) &&
      (key.size() == 2 || is_digit(key[2]))) {
    const int number = key.size() == 2 ? key[1] - '0' : (key[1] - '0') * 10 + (key[2] - '0');
    // F1 to F24 have consecutive virtual keys.
    if (number >= 1 && number <= 24) return Key{static_cast<WORD>(VK_F1 + number - 1), std::string(key)};
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys)
    if (named.name == key) return Key{named.virtual_key, std::string(named.label)};
  return std::nullopt;
}

}  // namespace

std::optional<AcceleratorKeys> accelerator_keys(const Accelerator& accelerator) {
  if (accelerator.super) return std::nullopt;
  const std::optional<Key> key = key_of(accelerator.key);
  if (!key || key->virtual_key == 0) return std::nullopt;
  BYTE flags = FVIRTKEY;
  if (accelerator.ctrl) flags |= FCONTROL;
  if (accelerator.alt) flags |= FALT;
  if (accelerator.shift) flags |= FSHIFT;
  return AcceleratorKeys{flags, key->virtual_key};
}

std::string accelerator_label(const Accelerator& accelerator) {
  std::string label;
  if (accelerator.ctrl) label += "Ctrl+";
  if (accelerator.alt) label += "Alt+";
  if (accelerator.shift) label += "Shift+";
  if (accelerator.super) label += "Win+";
  // A key the core does not name cannot come from its reader; it is shown as it was given.
  const std::optional<Key> key = key_of(accelerator.key);
  label += key ? key->label : accelerator.key;
  return label;
}

}  // namespace orlith::win32
