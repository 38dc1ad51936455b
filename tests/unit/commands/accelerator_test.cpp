/*
 * Checks the reading of keyboard shortcuts written as text. parse_accelerator turns a text into
 * modifier flags and one key, or nothing when the text is no shortcut. canonical_text writes the
 * parsed form back in a single spelling. The two are tested together, so that many spellings lead
 * to one text and that text reads back as the same shortcut.
 */
#include "platform/accelerator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orlith {
namespace {

TEST(Accelerator, ReadsModifiersAndKey) {
  const std::optional<Accelerator> parsed = parse_accelerator("CTRL+SHIFT+Q");
  ASSERT_TRUE(parsed);
  // The key is kept without its modifiers and in capitals; the order of the modifiers in the text
  // is lost.
  EXPECT_EQ(*parsed,
            (Accelerator{.ctrl = true, .alt = false, .shift = true, .super = false, .key = "Q"}));
}

TEST(Accelerator, CanonicalTextOfEverySpelling) {
  struct Case {
    std::string_view text;
    std::string_view canonical;
  };
  // Modifiers come out in the fixed order Ctrl, Alt, Shift, Super, however they were ordered, and
  // a repeated one counts once. Case and blanks around a part do not matter. Number pad keys stay
  // apart from the main ones: `Digit0` gives `0` but `Numpad0` gives `NUM0`. A lone `F` is the
  // letter, not a function key.
  const Case cases[] = {
      {"Ctrl+Shift+Q", "Ctrl+Shift+Q"},
      {"shift+ctrl+q", "Ctrl+Shift+Q"},
      {"Super+Shift+Alt+Ctrl+Q", "Ctrl+Alt+Shift+Super+Q"},
      {" Ctrl + Q ", "Ctrl+Q"},
      {"\tCtrl\t+\tTab\n", "Ctrl+TAB"},
      {"Ctrl+Ctrl+Q", "Ctrl+Q"},
      {"Q", "Q"},
      // Modifier spellings.
      {"Control+Q", "Ctrl+Q"},
      {"CmdOrCtrl+Q", "Ctrl+Q"},
      {"CmdOrControl+Q", "Ctrl+Q"},
      {"CommandOrCtrl+Q", "Ctrl+Q"},
      {"CommandOrControl+Q", "Ctrl+Q"},
      {"Alt+Q", "Alt+Q"},
      {"Option+Q", "Alt+Q"},
      {"Shift+Q", "Shift+Q"},
      {"Super+Q", "Super+Q"},
      {"Cmd+Q", "Super+Q"},
      {"Command+Q", "Super+Q"},
      // Letters and digits.
      {"a", "A"},
      {"KeyZ", "Z"},
      {"7", "7"},
      {"Digit0", "0"},
      // Punctuation, by character and by name.
      {"`", "`"},
      {"Backquote", "`"},
      {"Ctrl+\\", "Ctrl+\\"},
      {"Backslash", "\\"},
      {"BracketLeft", "["},
      {"BracketRight", "]"},
      {"Comma", ","},
      {"Equal", "="},
      {"Minus", "-"},
      {"Period", "."},
      {"Quote", "'"},
      {"Semicolon", ";"},
      {"Slash", "/"},
      // Editing and navigation.
      {"Backspace", "BACKSPACE"},
      {"PageUp", "PAGEUP"},
      {"ArrowLeft", "ARROWLEFT"},
      {"Left", "ARROWLEFT"},
      {"Down", "ARROWDOWN"},
      {"Esc", "ESC"},
      {"Escape", "ESC"},
      {"PrintScreen", "PRINTSCREEN"},
      // Number pad.
      {"NumLock", "NUMLOCK"},
      {"Num9", "NUM9"},
      {"Numpad0", "NUM0"},
      {"NumPlus", "NUMADD"},
      {"NumpadPlus", "NUMADD"},
      {"NumpadAdd", "NUMADD"},
      {"NumpadMultiply", "NUMMULTIPLY"},
      {"NumpadSubtract", "NUMSUBTRACT"},
      // Volume.
      {"AudioVolumeUp", "VOLUMEUP"},
      {"VolumeMute", "VOLUMEMUTE"},
      {"AudioVolumeDown", "VOLUMEDOWN"},
      // Function keys, both ends.
      {"F1", "F1"},
      {"f9", "F9"},
      {"F10", "F10"},
      {"Alt+F24", "Alt+F24"},
      {"Shift+F", "Shift+F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<Accelerator> parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(canonical_text(*parsed), c.canonical);
    // The canonical text is itself an accelerator, and the same one.
    EXPECT_EQ(parse_accelerator(canonical_text(*parsed)), parsed);
  }
}

TEST(Accelerator, RejectsTextsThatAreNotAccelerators) {
  // There must be exactly one key and it comes last, so modifiers alone, two keys or a key before
  // a modifier fail. An empty part fails too, which leaves no way to write the plus sign as a key.
  // Function keys run from F1 to F24 without leading zeros. The last row has an explicit length of
  // 7 to keep its NUL byte and the Q behind it.
  const std::string_view cases[] = {
      "",
      " ",
      "+",
      "Ctrl+",
      "+Q",
      "Q+Ctrl",
      "Ctrl++Q",
      "Ctrl++",
      "Ctrl+ +Q",
      "Ctrl+A+B",
      "Hyper+Q",
      "Ctrl",
      "Ctrl+Shift",
      "F0",
      "F25",
      "F01",
      "F100",
      "F5x",
      "KeyAA",
      "Key1",
      "Digit",
      "DigitA",
      "Num10",
      "Numpad",
      "Page Up",
      "Ctrl+Q,",
      "CommandOrControlX+Q",
      "Ctrl+\xC3\xA9",
      std::string_view("Ctrl+\0Q", 7),
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_accelerator(text), std::nullopt);
  }
}

}  // namespace
}  // namespace orlith
