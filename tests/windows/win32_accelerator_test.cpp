// Menu shortcuts on Windows: every key the core names as the virtual key of an accelerator
// table entry, with the modifiers as its flags, and as the text a Windows menu shows.
#include "platform/win32/win32_accelerator.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string_view>

namespace orlith::win32 {
namespace {

Accelerator parsed(std::string_view text) {
  const std::optional<Accelerator> accelerator = parse_accelerator(text);
  EXPECT_TRUE(accelerator) << "the core does not read " << text;
  return accelerator.value_or(Accelerator{});
}

struct KeyCase {
  std::string_view text;  // as the core hands it over
  WORD virtual_key;
  std::string_view label;
  // The character the key types on the prefix's US layout (0: none), so the system's own
  // layout says which virtual key it is.
  wchar_t typed = 0;
};

// Every key of the core's key table, each at least once, with both ends of the ranges.
const KeyCase kKeys[] = {
    {"A", 'A', "A", L'a'},
    {"Z", 'Z', "Z", L'z'},
    {"0", '0', "0", L'0'},
    {"9", '9', "9", L'9'},
    {"F1", VK_F1, "F1"},
    {"F9", VK_F9, "F9"},
    {"F10", VK_F10, "F10"},
    {"F24", VK_F24, "F24"},
    {"`", VK_OEM_3, "`", L'`'},
    {"\\", VK_OEM_5, "\\", L'\\'},
    {"[", VK_OEM_4, "[", L'['},
    {"]", VK_OEM_6, "]", L']'},
    {",", VK_OEM_COMMA, ",", L','},
    {"=", VK_OEM_PLUS, "=", L'='},
    {"-", VK_OEM_MINUS, "-", L'-'},
    {".", VK_OEM_PERIOD, ".", L'.'},
    {"'", VK_OEM_7, "'", L'\''},
    {";", VK_OEM_1, ";", L';'},
    {"/", VK_OEM_2, "/", L'/'},
    {"BACKSPACE", VK_BACK, "Backspace", L'\b'},
    {"CAPSLOCK", VK_CAPITAL, "Caps Lock"},
    {"ENTER", VK_RETURN, "Enter", L'\r'},
    {"SPACE", VK_SPACE, "Space", L' '},
    {"TAB", VK_TAB, "Tab", L'\t'},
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
    {"ESC", VK_ESCAPE, "Esc", L'\x1b'},
    {"SCROLLLOCK", VK_SCROLL, "Scroll Lock"},
    {"NUMLOCK", VK_NUMLOCK, "Num Lock"},
    {"NUM0", VK_NUMPAD0, "Num 0"},
    {"NUM9", VK_NUMPAD9, "Num 9"},
    {"NUMADD", VK_ADD, "Num +"},
    {"NUMDECIMAL", VK_DECIMAL, "Num ."},
    {"NUMDIVIDE", VK_DIVIDE, "Num /"},
    {"NUMEQUAL", VK_OEM_NEC_EQUAL, "Num ="},
    {"NUMMULTIPLY", VK_MULTIPLY, "Num *"},
    {"NUMSUBTRACT", VK_SUBTRACT, "Num -"},
    {"VOLUMEDOWN", VK_VOLUME_DOWN, "Volume Down"},
    {"VOLUMEMUTE", VK_VOLUME_MUTE, "Volume Mute"},
    {"VOLUMEUP", VK_VOLUME_UP, "Volume Up"},
};

TEST(Win32Accelerator, EveryKeyTheCoreNames) {
  std::map<WORD, std::string_view> seen;
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.text);
    const Accelerator accelerator = parsed(c.text);
    EXPECT_EQ(accelerator_keys(accelerator), (AcceleratorKeys{FVIRTKEY, c.virtual_key}));
    EXPECT_EQ(accelerator_label(accelerator), c.label);
    if (c.typed != 0) {
      const SHORT scan = VkKeyScanW(c.typed);
      ASSERT_NE(scan, -1) << "the layout has no key for it";
      EXPECT_EQ(LOBYTE(scan), c.virtual_key);
      EXPECT_EQ(HIBYTE(scan) & 1, 0) << "typed without Shift";
    }
    // Two keys on one virtual key would make one shortcut answer for the other.
    const auto [it, fresh] = seen.emplace(c.virtual_key, c.text);
    EXPECT_TRUE(fresh) << "same virtual key as " << it->second;
  }
}

TEST(Win32Accelerator, ModifiersBecomeFlagsAndLeadTheLabel) {
  struct Case {
    std::string_view text;
    BYTE flags;
    std::string_view label;
  };
  const Case cases[] = {
      {"Q", FVIRTKEY, "Q"},
      {"Ctrl+Q", FVIRTKEY | FCONTROL, "Ctrl+Q"},
      {"Alt+F4", FVIRTKEY | FALT, "Alt+F4"},
      {"Shift+DELETE", FVIRTKEY | FSHIFT, "Shift+Del"},
      {"CmdOrCtrl+Shift+S", FVIRTKEY | FCONTROL | FSHIFT, "Ctrl+Shift+S"},
      {"shift+alt+ctrl+PageDown", FVIRTKEY | FCONTROL | FALT | FSHIFT, "Ctrl+Alt+Shift+PgDn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Accelerator accelerator = parsed(c.text);
    const auto keys = accelerator_keys(accelerator);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->flags, c.flags);
    EXPECT_EQ(accelerator_label(accelerator), c.label);
  }
}

// A table entry cannot hold these, so they are shown beside the item and never act.
TEST(Win32Accelerator, ShortcutsThatAreOnlyShown) {
  struct Case {
    std::string_view text;
    std::string_view label;
  };
  const Case cases[] = {
      {"Super+Q", "Win+Q"},
      {"Cmd+Q", "Win+Q"},
      {"Ctrl+Alt+Shift+Super+F5", "Ctrl+Alt+Shift+Win+F5"},
      {"NUMENTER", "Num Enter"},
      {"Ctrl+NUMENTER", "Ctrl+Num Enter"},
      {"PRINTSCREEN", "PrtScn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Accelerator accelerator = parsed(c.text);
    EXPECT_EQ(accelerator_keys(accelerator), std::nullopt);
    EXPECT_EQ(accelerator_label(accelerator), c.label);
  }
}

}  // namespace
}  // namespace orlith::win32
