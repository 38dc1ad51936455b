#include "platform/accelerator.hpp"

#include <array>
#include <cstddef>

namespace orlith {
namespace {

// "COMMANDORCONTROL" is the longest token there is; a longer token is
// unknown without looking at it.
constexpr std::size_t kLongestToken = 16;

struct ModifierSpelling {
  std::string_view token;
  bool Accelerator::*flag;
};

constexpr ModifierSpelling kModifiers[] = {
    {"SHIFT", &Accelerator::shift},
    {"CTRL", &Accelerator::ctrl},
    {"CONTROL", &Accelerator::ctrl},
    {"CMDORCTRL", &Accelerator::ctrl},
    {"CMDORCONTROL", &Accelerator::ctrl},
    {"COMMANDORCTRL", &Accelerator::ctrl},
    {"COMMANDORCONTROL", &Accelerator::ctrl},
    {"ALT", &Accelerator::alt},
    {"OPTION", &Accelerator::alt},
    {"SUPER", &Accelerator::super},
    {"CMD", &Accelerator::super},
    {"COMMAND", &Accelerator::super},
};

struct KeySpelling {
  std::string_view token;
  std::string_view key;
};

// Keys with a name of their own; letters, digits, number-pad digits and function keys follow
// patterns and are read in `key_name`.
constexpr KeySpelling kNamedKeys[] = {
    {"`", "`"},
    {"BACKQUOTE", "`"},
    {"\\", "\\"},
    {"BACKSLASH", "\\"},
    {"[", "["},
    {"BRACKETLEFT", "["},
    {"]", "]"},
    {"BRACKETRIGHT", "]"},
    {",", ","},
    {"COMMA", ","},
    {"=", "="},
    {"EQUAL", "="},
    {"-", "-"},
    {"MINUS", "-"},
    {".", "."},
    {"PERIOD", "."},
    {"'", "'"},
    {"QUOTE", "'"},
    {";", ";"},
    {"SEMICOLON", ";"},
    {"/", "/"},
    {"SLASH", "/"},
    {"BACKSPACE", "BACKSPACE"},
    {"CAPSLOCK", "CAPSLOCK"},
    {"ENTER", "ENTER"},
    {"SPACE", "SPACE"},
    {"TAB", "TAB"},
    {"DELETE", "DELETE"},
    {"END", "END"},
    {"HOME", "HOME"},
    {"INSERT", "INSERT"},
    {"PAGEDOWN", "PAGEDOWN"},
    {"PAGEUP", "PAGEUP"},
    {"ARROWDOWN", "ARROWDOWN"},
    {"DOWN", "ARROWDOWN"},
    {"ARROWLEFT", "ARROWLEFT"},
    {"LEFT", "ARROWLEFT"},
    {"ARROWRIGHT", "ARROWRIGHT"},
    {"RIGHT", "ARROWRIGHT"},
    {"ARROWUP", "ARROWUP"},
    {"UP", "ARROWUP"},
    {"ESC", "ESC"},
    {"ESCAPE", "ESC"},
    {"PRINTSCREEN", "PRINTSCREEN"},
    {"SCROLLLOCK", "SCROLLLOCK"},
    {"NUMLOCK", "NUMLOCK"},
    {"NUMADD", "NUMADD"},
    {"NUMPADADD", "NUMADD"},
    {"NUMPLUS", "NUMADD"},
    {"NUMPADPLUS", "NUMADD"},
    {"NUMDECIMAL", "NUMDECIMAL"},
    {"NUMPADDECIMAL", "NUMDECIMAL"},
    {"NUMDIVIDE", "NUMDIVIDE"},
    {"NUMPADDIVIDE", "NUMDIVIDE"},
    {"NUMENTER", "NUMENTER"},
    {"NUMPADENTER", "NUMENTER"},
    {"NUMEQUAL", "NUMEQUAL"},
    {"NUMPADEQUAL", "NUMEQUAL"},
    {"NUMMULTIPLY", "NUMMULTIPLY"},
    {"NUMPADMULTIPLY", "NUMMULTIPLY"},
    {"NUMSUBTRACT", "NUMSUBTRACT"},
    {"NUMPADSUBTRACT", "NUMSUBTRACT"},
    {"VOLUMEDOWN", "VOLUMEDOWN"},
    {"AUDIOVOLUMEDOWN", "VOLUMEDOWN"},
    {"VOLUMEMUTE", "VOLUMEMUTE"},
    {"AUDIOVOLUMEMUTE", "VOLUMEMUTE"},
    {"VOLUMEUP", "VOLUMEUP"},
    {"AUDIOVOLUMEUP", "VOLUMEUP"},
};

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view token) {
  while (!token.empty() && is_space(token.front())) token.remove_prefix(1);
  while (!token.empty() && is_space(token.back())) token.remove_suffix(1);
  return token;
}

const ModifierSpelling* modifier_of(std::string_view token) {
  for (const ModifierSpelling& spelling : kModifiers) {
    if (spelling.token == token) return &spelling;
  }
  return nullptr;
}

// "F1" to "F24", without leading zeros.
bool is_function_key(std::string_view token) {
  if (token.size() < 2 || token.size() > 3 || token[0] != 'F' || token[1] == '0') return false;
  int number = 0;
  for (const char c : token.substr(1)) {
    if (!is_digit(c)) return false;
    number = number * 10 + (c - '0');
  }
  return number <= 24;
}

std::optional<std::string> key_name(std::string_view token) {
  const auto ends_in = [&](std::string_view stem, bool (*is_char)(char)) {
    return token.size() == stem.size() + 1 && token.starts_with(stem) && is_char(token.back());
  };
  if (ends_in("", is_upper) || ends_in("", is_digit) || is_function_key(token)) {
    return std::string(token);
  }
  if (ends_in("KEY", is_upper) || ends_in("DIGIT", is_digit)) return std::string(1, token.back());
  if (ends_in("NUM", is_digit)) return std::string(token);
  if (ends_in("NUMPAD", is_digit)) return "NUM" + std::string(1, token.back());
  for (const KeySpelling& spelling : kNamedKeys) {
    if (spelling.token == token) return std::string(spelling.key);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator accelerator;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    // With no "+" left, the count runs past the end and substr stops at the end.
    const std::string_view token = trim(text.substr(start, plus - start));
    if (token.empty() || token.size() > kLongestToken) return std::nullopt;
    std::array<char, kLongestToken> buffer{};
    for (std::size_t i = 0; i < token.size(); ++i) {
      const char c = token[i];
      buffer[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view upper(buffer.data(), token.size());

    if (plus == std::string_view::npos) {
      std::optional<std::string> key = key_name(upper);
      if (!key) return std::nullopt;
      accelerator.key = std::move(*key);
      return accelerator;
    }
    const ModifierSpelling* modifier = modifier_of(upper);
    if (modifier == nullptr) return std::nullopt;
    accelerator.*(modifier->flag) = true;
    start = plus + 1;
  }
}

std::string canonical_text(const Accelerator& accelerator) {
  std::string text;
  if (accelerator.ctrl) text += "Ctrl+";
  if (accelerator.alt) text += "Alt+";
  if (accelerator.shift) text += "Shift+";
  if (accelerator.super) text += "Super+";
  text += accelerator.key;
  return text;
}

}  // namespace orlith
