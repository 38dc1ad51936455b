/*
 * Checks how shortcut texts become GTK accelerators and how `&` access keys become GTK mnemonic
 * labels. Expected accelerators are not written as key numbers: each row names the shortcut in
 * GTK's syntax, GTK parses it, and the result is compared with the translation, key and modifiers
 * together. Texts that name no shortcut must give an empty optional. Labels need no help from GTK
 * and are compared as plain strings.
 */
#include "platform/gtk/gtk_accelerator.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string_view>

namespace orlith::gtk {
namespace {

// GTK's own reading of its accelerator syntax is the reference: a shortcut the menus add must be
// the one GTK means by the same keys.
GtkAccelerator gtk_reading(const char* gtk_text) {
  // GTK sets both values to 0 when it cannot parse the text, so a zero key tells the caller that
  // the row's GTK spelling is wrong.
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
  gtk_accelerator_parse(gtk_text, &key, &modifiers);
  return GtkAccelerator{key, modifiers};
}

TEST(GtkAccelerator, EveryKeyAndModifierTheCoreWrites) {
  struct Case {
    std::string_view text;  // as the core hands it over, or as a page may spell it
    const char* gtk_text;
  };
  // Letters are expected as the lower-case key whichever case the text uses: "Ctrl+Q" and
  // "Shift+Ctrl+q" both end in q, and Shift shows only in the modifiers. "CmdOrCtrl" means Control
  // here, while "Cmd" alone means Super. Number pad names must give the KP_ keys, which differ
  // from the digits and signs of the main block.
  const Case cases[] = {
      // Modifiers, alone and together, in the core's order and others.
      {"Ctrl+Q", "<Control>q"},
      {"Alt+Q", "<Alt>q"},
      {"Shift+Q", "<Shift>q"},
      {"Super+Q", "<Super>q"},
      {"Ctrl+Alt+Shift+Super+Q", "<Control><Alt><Shift><Super>q"},
      {"Shift+Ctrl+q", "<Control><Shift>q"},
      {"CmdOrCtrl+Q", "<Control>q"},
      {"Cmd+Q", "<Super>q"},
      {"Q", "q"},
      // Letters and digits at both ends of their ranges.
      {"Ctrl+A", "<Control>a"},
      {"Ctrl+Z", "<Control>z"},
      {"Ctrl+0", "<Control>0"},
      {"Ctrl+9", "<Control>9"},
      // Function keys: both ends and the two-digit ones.
      {"F1", "F1"},
      {"F9", "F9"},
      {"F10", "F10"},
      {"Alt+F24", "<Alt>F24"},
      // Punctuation.
      {"Ctrl+`", "<Control>grave"},
      {"Ctrl+\\", "<Control>backslash"},
      {"Ctrl+[", "<Control>bracketleft"},
      {"Ctrl+]", "<Control>bracketright"},
      {"Ctrl+,", "<Control>comma"},
      {"Ctrl+=", "<Control>equal"},
      {"Ctrl+-", "<Control>minus"},
      {"Ctrl+.", "<Control>period"},
      {"Ctrl+'", "<Control>apostrophe"},
      {"Ctrl+;", "<Control>semicolon"},
      {"Ctrl+/", "<Control>slash"},
      // Editing and navigation.
      {"Ctrl+BACKSPACE", "<Control>BackSpace"},
      {"Ctrl+CAPSLOCK", "<Control>Caps_Lock"},
      {"Ctrl+ENTER", "<Control>Return"},
      {"Ctrl+SPACE", "<Control>space"},
      {"Ctrl+TAB", "<Control>Tab"},
      {"Shift+DELETE", "<Shift>Delete"},
      {"Ctrl+END", "<Control>End"},
      {"Ctrl+HOME", "<Control>Home"},
      {"Shift+INSERT", "<Shift>Insert"},
      {"Ctrl+PAGEDOWN", "<Control>Page_Down"},
      {"Ctrl+PAGEUP", "<Control>Page_Up"},
      {"Alt+ARROWDOWN", "<Alt>Down"},
      {"Alt+ARROWLEFT", "<Alt>Left"},
      {"Alt+ARROWRIGHT", "<Alt>Right"},
      {"Alt+ARROWUP", "<Alt>Up"},
      {"ESC", "Escape"},
      {"PRINTSCREEN", "Print"},
      {"Ctrl+SCROLLLOCK", "<Control>Scroll_Lock"},
      {"Ctrl+NUMLOCK", "<Control>Num_Lock"},
      // Number pad.
      {"Ctrl+NUM0", "<Control>KP_0"},
      {"Ctrl+NUM9", "<Control>KP_9"},
      {"Ctrl+NUMADD", "<Control>KP_Add"},
      {"Ctrl+NUMDECIMAL", "<Control>KP_Decimal"},
      {"Ctrl+NUMDIVIDE", "<Control>KP_Divide"},
      {"Ctrl+NUMENTER", "<Control>KP_Enter"},
      {"Ctrl+NUMEQUAL", "<Control>KP_Equal"},
      {"Ctrl+NUMMULTIPLY", "<Control>KP_Multiply"},
      {"Ctrl+NUMSUBTRACT", "<Control>KP_Subtract"},
      // Volume keys.
      {"VOLUMEDOWN", "XF86AudioLowerVolume"},
      {"VOLUMEMUTE", "XF86AudioMute"},
      {"VOLUMEUP", "XF86AudioRaiseVolume"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const GtkAccelerator expected = gtk_reading(c.gtk_text);
    // Stops at a row GTK cannot read, so that a misspelt expectation is reported as such and not
    // as a wrong translation.
    ASSERT_NE(expected.key, 0u) << "GTK does not read " << c.gtk_text;
    // An empty optional is unequal to any accelerator, so a text the translation does not know
    // fails here too.
    EXPECT_EQ(gtk_accelerator_from_text(c.text), expected);
  }
}

TEST(GtkAccelerator, TextsWithoutAShortcut) {
  // In order: nothing at all, modifiers without a key, a key with an empty modifier, two keys, an
  // unknown modifier, the neighbours of the F1 to F24 range, a number past NUM9, a name with a
  // space, and a letter outside ASCII, given as its two UTF-8 bytes.
  const std::string_view cases[] = {
      "", "Ctrl+", "Ctrl", "+Q", "Ctrl+A+B", "Hyper+Q", "F0", "F25", "NUM10", "Page Up", "Ctrl+\xC3\xA9",
  };
  for (const std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(gtk_accelerator_from_text(text), std::nullopt);
  }
}

TEST(GtkMnemonicLabel, AccessKeysBecomeMnemonics) {
  struct Case {
    std::string_view text;
    std::string_view label;
  };
  // GTK takes an underscore as the mnemonic mark, so one that belongs to the text must be doubled.
  // A double `&` stands for a literal one: in "&&&x" the first two give `&` and the third marks
  // the x, hence "&_x". A single `&` at the end has nothing to mark and is dropped.
  const Case cases[] = {
      {"&Copy", "_Copy"},
      {"Cu&t", "Cu_t"},
      {"Plain", "Plain"},
      {"", ""},
      {"Save && Exit", "Save & Exit"},
      {"&&&x", "&_x"},
      {"snake_case", "snake__case"},
      {"Ends&", "Ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mnemonic_label(c.text), c.label);
  }
}

}  // namespace
}  // namespace orlith::gtk
