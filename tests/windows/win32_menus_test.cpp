// Native menus of the backend under Wine: menu bars built into real windows and read back
// through the system, the application's menu, activations by command and by shortcut, check
// items, context menus, and the standard items' actions.
#include "platform/win32/win32_menus.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.hpp"
#include "platform/win32/win32_menu_builder.hpp"
#include "platform/win32/win32_menu_icon.hpp"
#include "platform/win32/win32_predefined_actions.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "recording_sink.hpp"

namespace orlith::win32 {
namespace {

using testing::expected_dpi;
using testing::HeldKeys;
using testing::pump_messages;
using testing::RecordingSink;

// ---- menu trees, as the core hands them over ----

MenuTree item(std::string id, std::string text, std::optional<std::string> accelerator = std::nullopt,
              bool enabled = true) {
  // The node starts from its defaults, so `checked`, `icon`, `items` and `predefined` stay unset
  // here. The check, icon and submenu helpers below build on this one and then overwrite `kind`.
  MenuTree node;
  node.id = std::move(id);
  node.kind = MenuKind::MenuItem;
  node.text = std::move(text);
  node.accelerator = std::move(accelerator);
  node.enabled = enabled;
  return node;
}

// The item has no shortcut and is enabled, because those arguments are left to the defaults of
// `item`.
MenuTree check(std::string id, std::string text, bool checked) {
  MenuTree node = item(std::move(id), std::move(text));
  node.kind = MenuKind::Check;
  node.checked = checked;
  return node;
}

MenuTree icon_item(std::string id, std::string text, MenuIcon icon) {
  MenuTree node = item(std::move(id), std::move(text));
  node.kind = MenuKind::Icon;
  node.icon = std::move(icon);
  return node;
}

// `enabled` applies to the submenu's own entry only. The children keep their own flags, so an
// enabled item can sit inside a disabled submenu, which several tests rely on.
MenuTree submenu(std::string id, std::string text, std::vector<MenuTree> items, bool enabled = true) {
  MenuTree node = item(std::move(id), std::move(text), std::nullopt, enabled);
  node.kind = MenuKind::Submenu;
  node.items = std::move(items);
  return node;
}

MenuTree predefined(std::string action, std::optional<std::string> text) {
  MenuTree node;
  // The id has to be built before `action` is moved into `predefined` below, since its content
  // can't be relied on after the move.
  node.id = "predefined-" + action;
  node.kind = MenuKind::Predefined;
  node.text = std::move(text);
  node.predefined = std::move(action);
  return node;
}

MenuTree separator() { return predefined("Separator", std::nullopt); }

MenuTree menu(std::vector<MenuTree> items) {
  MenuTree node;
  // Every root carries the same id. The tests tell menus apart by the text or the ids of their
  // items.
  node.id = "root";
  node.kind = MenuKind::Menu;
  node.items = std::move(items);
  return node;
}

MenuIconImage image(std::uint32_t width, std::uint32_t height) {
  // Every byte is 200, alpha included. Widening `width` first keeps the product out of 32-bit
  // arithmetic: a 32 by 16 image takes 32 * 16 * 4 = 2048 bytes.
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(std::size_t{width} * height * 4, std::uint8_t{200});
  return MenuIconImage{pixels, width, height};
}

// ---- what the system shows ----

struct ShownItem {
  // The whole string of the item, so a shortcut follows the label after a tab, as in "&Help\tF1".
  std::wstring text;
  bool separator = false;
  bool checked = false;
  bool grayed = false;
  // Null for an item that opens nothing. The handle still belongs to the menu it was read from.
  HMENU submenu = nullptr;
  HBITMAP bitmap = nullptr;
  UINT id = 0;
};

// Reads an item by position, which also works for separators and submenus. If there is no such
// item, the expectation fails and the zeroed `info` yields a plain, empty result, so the caller
// goes on without reading garbage.
ShownItem shown_at(HMENU menu, int position) {
  ShownItem shown;
  wchar_t text[256] = {};
  GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
  shown.text = text;
  MENUITEMINFOW info{};
  // The system checks this size before it fills the structure, so the call fails without it.
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_BITMAP | MIIM_ID;
  EXPECT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) << "no item at " << position;
  shown.separator = (info.fType & MFT_SEPARATOR) != 0;
  shown.checked = (info.fState & MFS_CHECKED) != 0;
  // MFS_GRAYED is 3 and covers two bits, so an item with either of them set counts as grayed.
  shown.grayed = (info.fState & MFS_GRAYED) != 0;
  shown.submenu = info.hSubMenu;
  shown.bitmap = info.hbmpItem;
  shown.id = info.wID;
  return shown;
}

// A window without a bar gives a text no test uses for an item, so a failed comparison says
// plainly what was wrong.
std::wstring first_text(HWND window) {
  HMENU bar = GetMenu(window);
  return bar ? shown_at(bar, 0).text : L"(no menu)";
}

// The command id of the item at `path` (positions from the bar down).
UINT command_at(HWND window, std::vector<int> path) {
  // Every position but the last opens a submenu, and the last one names the item. With {0, 2} the
  // loop takes submenu 0 and the id is read at position 2; with {2} the loop does not run and the
  // bar itself is asked. The path must not be empty. A step that opens no submenu ends in 0.
  HMENU menu = GetMenu(window);
  for (std::size_t i = 0; menu && i + 1 < path.size(); ++i) menu = GetSubMenu(menu, path[i]);
  return menu ? GetMenuItemID(menu, path.back()) : 0;
}

// A zero high word and a zero LPARAM are how the system reports a menu choice. Sending goes round
// the menu itself, so even a grayed item's command arrives, and the window procedure has finished
// when this returns.
void choose(HWND window, UINT command) { SendMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0); }

// The path has to lead to an item that exists: GetMenuState answers -1 for a missing one, and that
// value has the checked bit set too.
bool checked_at(HWND window, std::vector<int> path) {
  HMENU menu = GetMenu(window);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) menu = GetSubMenu(menu, path[i]);
  return (GetMenuState(menu, static_cast<UINT>(path.back()), MF_BYPOSITION) & MF_CHECKED) != 0;
}

class Win32MenusTest : public ::testing::Test {
 protected:
  Win32MenusTest() {
    // The default handler only records. Tests that need another behaviour replace it.
    menus.set_activation_handler([this](const std::string& id) { activated.push_back(id); });
  }
  // The windows are destroyed in the body, while the window system, the menus and the loop are all
  // still there. The pump then lets messages left over from that be handled before the members go.
  ~Win32MenusTest() override {
    for (Open& open : m_open)
      if (open.window) open.window->destroy();
    pump_messages(10);
  }

  // A visible window made by the window system, as the shell makes them.
  Win32NativeWindow& open_window(RecordingSink** sink = nullptr) {
    WindowAttributes a;
    // Labels and titles count from 0, which keeps them distinct within a test. The windows are
    // also staggered, with x at 40, 70, 100 and so on.
    a.label = "window-" + std::to_string(m_open.size());
    a.title = "Menus " + std::to_string(m_open.size());
    a.class_name = "Shell Window";
    a.width = 480;
    a.height = 320;
    a.x = 40.0 + 30.0 * static_cast<double>(m_open.size());
    a.y = 40.0;
    Open open;
    // The window is created with a reference to the sink, so the sink lives on the heap and keeps
    // its address when `open` is moved into the vector.
    open.sink = std::make_unique<RecordingSink>();
    auto window = system.create_window(a, *open.sink);
    EXPECT_TRUE(window.has_value()) << (window ? "" : window.error().message);
    // The window system hands out a base pointer. Ownership is released from it and taken over
    // under the concrete type, which the tests need for `hwnd()` and the menu calls.
    open.window.reset(static_cast<Win32NativeWindow*>(window->release()));
    pump_messages(20);
    if (sink) *sink = open.sink.get();
    m_open.push_back(std::move(open));
    // The reference outlives growth of `m_open`, because the vector moves the owning pointers and
    // not the window. Tests hold several of these at once.
    return *m_open.back().window;
  }

  // A text field filling the window, with the keyboard focus.
  static HWND add_text_field(Win32NativeWindow& window, const wchar_t* text) {
    HWND field = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 300, 24,
                                 window.hwnd(), nullptr, GetModuleHandleW(nullptr), nullptr);
    // SetFocus reaches only windows of the calling thread, which holds here as window and field
    // are both made on the test's thread.
    SetForegroundWindow(window.hwnd());
    SetFocus(field);
    pump_messages(20);
    return field;
  }

  // The order of these members matters. `menus` is built on `loop`, and `system` uses both, so
  // they are constructed in this order and destroyed in reverse.
  Win32EventLoop loop;
  Win32Menus menus{loop};
  // The callback passes a newly made window on to `menus`. This is how a window opened after
  // `set_app_menu` comes to show the application's menu.
  Win32WindowSystem system{loop, [this](Win32NativeWindow& window) { menus.add_window(window); }};
  // The ids reported by the default handler, in the order of the choices. Tests that check several
  // cases clear it between them.
  std::vector<std::string> activated;

 private:
  struct Open {
    // Declared before the window so that it is destroyed after it: the window holds on to a sink
    // that still exists.
    std::unique_ptr<RecordingSink> sink;
    std::unique_ptr<Win32NativeWindow> window;
  };
  std::vector<Open> m_open;
};

// The tree goes in through `set_window_menu` and is read back from the system by position, so the
// rows expected below have to keep the order of the File submenu.
TEST_F(Win32MenusTest, TheMenuBarShowsEveryKindOfItem) {
  Win32NativeWindow& window = open_window();
  menus.set_window_menu(window, menu({
                                    submenu("file", "&File",
                                            {
                                                item("open", "&Open...", "Ctrl+O"),
                                                check("wrap", "&Wrap", true),
                                                check("ruler", "Ruler", false),
                                                item("gone", "Gone", std::nullopt, false),
                                                separator(),
                                                submenu("recent", "&Recent", {item("a", "a.txt")}),
                                                icon_item("picture", "Picture", image(32, 16)),
                                                icon_item("named", "Named", std::string("Folder")),
                                                item("tabbed", "Tab\there", "Super+Q"),
                                                predefined("Copy", "&Copy"),
                                                predefined("Fullscreen", "Toggle Full Screen"),
                                                predefined("HideOthers", "Hide Others"),
                                                predefined("ShowAll", "Show All"),
                                                predefined("Services", "Services"),
                                                predefined("Quit", "&Exit"),
                                            }),
                                    item("help", "&Help", "F1"),
                                }));
  HMENU bar = GetMenu(window.hwnd());
  ASSERT_TRUE(bar);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(shown_at(bar, 0).text, L"&File");
  EXPECT_EQ(shown_at(bar, 1).text, L"&Help\tF1");
  HMENU file = shown_at(bar, 0).submenu;
  ASSERT_TRUE(file);

  struct Row {
    std::wstring text;
    bool checked = false;
    bool grayed = false;
    bool separator = false;
  };
  // Flags not listed are false. Three texts differ from what the tree says: a tab in a label
  // becomes a space, "Super" is shown as "Win", and Copy shows Ctrl+C although the tree gave it no
  // shortcut.
  const Row rows[] = {
      {L"&Open...\tCtrl+O"},
      {L"&Wrap", true},
      {L"Ruler"},
      {L"Gone", false, true},
      {L"", false, false, true},
      {L"&Recent"},
      {L"Picture"},
      {L"Named"},
      // A tab of the text would start the shortcut column.
      {L"Tab here\tWin+Q"},
      {L"&Copy\tCtrl+C"},
      // Standard items of other desktops have nothing to do here.
      {L"Toggle Full Screen", false, true},
      {L"Hide Others", false, true},
      {L"Show All", false, true},
      {L"Services", false, true},
      {L"&Exit"},
  };
  // This stops the test on a mismatch, since one item too many or too few would shift every row
  // after it.
  ASSERT_EQ(GetMenuItemCount(file), static_cast<int>(std::size(rows)));
  std::vector<UINT> ids;
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    SCOPED_TRACE(i);
    const ShownItem shown = shown_at(file, i);
    EXPECT_EQ(shown.text, rows[i].text);
    EXPECT_EQ(shown.checked, rows[i].checked);
    EXPECT_EQ(shown.grayed, rows[i].grayed);
    EXPECT_EQ(shown.separator, rows[i].separator);
    // Separators and submenu entries are left out, as choosing them sends no command. Of the 15
    // rows 13 remain, the grayed ones included, because a disabled item holds an id as well.
    if (!shown.separator && !shown.submenu) ids.push_back(shown.id);
  }
  // Every item that can be chosen has an id of its own, below the system menu's commands.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_GE(ids[i], 1u);
    // The lowest system menu command is 0xF000, so 0xEFFF is the last id that can't be mistaken
    // for one.
    EXPECT_LE(ids[i], 0xEFFFu);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }

  HMENU recent = shown_at(file, 5).submenu;
  ASSERT_TRUE(recent);
  ASSERT_EQ(GetMenuItemCount(recent), 1);
  EXPECT_EQ(shown_at(recent, 0).text, L"a.txt");

  // The image is fitted into a small icon's square at the window's scale; a named icon shows
  // nothing.
  const HBITMAP picture = shown_at(file, 6).bitmap;
  ASSERT_TRUE(picture);
  BITMAP size{};
  ASSERT_TRUE(GetObjectW(picture, sizeof size, &size));
  // A small icon is 16 pixels at 96 dpi and grows with the scale, to 24 at 144 dpi. The picture is
  // 32 by 16, so its width fills the side and its height takes half: 16 by 8, or 24 by 12.
  const LONG side = static_cast<LONG>(16 * expected_dpi() / 96);
  EXPECT_EQ(size.bmWidth, side);
  EXPECT_EQ(size.bmHeight, side / 2);
  EXPECT_EQ(size.bmBitsPixel, 32);
  EXPECT_EQ(shown_at(file, 7).bitmap, nullptr);
}

TEST_F(Win32MenusTest, TheApplicationMenuShowsOnWindowsWithoutTheirOwn) {
  // This window is open before there is an application menu, so it shows that setting one reaches
  // existing windows too. The next two are opened afterwards.
  Win32NativeWindow& before = open_window();
  EXPECT_EQ(GetMenu(before.hwnd()), nullptr);

  menus.set_app_menu(menu({item("app", "App")}));
  Win32NativeWindow& first = open_window();
  Win32NativeWindow& second = open_window();
  EXPECT_EQ(first_text(before.hwnd()), L"App");
  EXPECT_EQ(first_text(first.hwnd()), L"App");
  EXPECT_EQ(first_text(second.hwnd()), L"App");
  // A menu shows in one window only: each has its own.
  EXPECT_NE(GetMenu(first.hwnd()), GetMenu(second.hwnd()));

  // The handle is kept from before the change, as the window no longer leads to it once its bar is
  // replaced.
  const HMENU app_bar = GetMenu(first.hwnd());
  menus.set_window_menu(first, menu({item("own", "Own")}));
  EXPECT_EQ(first_text(first.hwnd()), L"Own");
  EXPECT_EQ(first_text(second.hwnd()), L"App");
  EXPECT_FALSE(IsMenu(app_bar)) << "the replaced bar is destroyed";

  // A new application menu replaces the bar only where the window has no menu of its own.
  menus.set_app_menu(menu({item("app2", "App 2")}));
  EXPECT_EQ(first_text(first.hwnd()), L"Own");
  EXPECT_EQ(first_text(second.hwnd()), L"App 2");

  // Taking away the window's own menu brings back the application's current menu, "App 2", and not
  // the one the window showed earlier.
  menus.set_window_menu(first, std::nullopt);
  EXPECT_EQ(first_text(first.hwnd()), L"App 2");

  // With neither menu left the bar disappears altogether, rather than staying as an empty one.
  menus.set_app_menu(std::nullopt);
  EXPECT_EQ(GetMenu(first.hwnd()), nullptr);
  EXPECT_EQ(GetMenu(second.hwnd()), nullptr);
  EXPECT_EQ(GetMenu(before.hwnd()), nullptr);
}

TEST_F(Win32MenusTest, ChosenItemsReportTheirMenuId) {
  Win32NativeWindow& window = open_window();
  menus.set_window_menu(window, menu({
                                    submenu("file", "&File",
                                            {item("open", "Open"), item("gone", "Gone", std::nullopt, false),
                                             icon_item("picture", "Picture", image(16, 16))}),
                                    submenu("closed", "Closed", {item("inside", "Inside")}, false),
                                    item("top", "Top"),
                                }));
  struct Case {
    std::vector<int> path;
    // Empty when the choice must not be reported.
    std::vector<std::string> reported;
  };
  // In the last case "Inside" is itself enabled and only the submenu round it is not, so the state
  // of the parents has to count as well.
  const Case cases[] = {
      {{0, 0}, {"open"}},
      {{0, 2}, {"picture"}},
      {{2}, {"top"}},
      // Nothing the user cannot choose acts, whoever sends its command.
      {{0, 1}, {}},
      {{1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path));
    activated.clear();
    const UINT command = command_at(window.hwnd(), c.path);
    // A zero would mean that the path led nowhere, and the cases expecting silence would then pass
    // without testing anything.
    ASSERT_NE(command, 0u);
    choose(window.hwnd(), command);
    EXPECT_EQ(activated, c.reported);
  }
  activated.clear();
  // The value lies within the range allowed for item ids, so it is ignored because no item holds
  // it and not because of its size.
  choose(window.hwnd(), 0xEEEE);
  EXPECT_TRUE(activated.empty()) << "an id no item holds";
}

// Setting a handler from inside the running one must not destroy the function being executed. The
// change takes effect from the next choice on.
TEST_F(Win32MenusTest, TheHandlerMayReplaceItselfWhileItRuns) {
  Win32NativeWindow& window = open_window();
  menus.set_window_menu(window, menu({item("open", "Open")}));
  std::vector<std::string> later;
  menus.set_activation_handler([&](const std::string& id) {
    activated.push_back(id);
    menus.set_activation_handler([&](const std::string& next) { later.push_back(next); });
  });
  const UINT command = command_at(window.hwnd(), {0});
  choose(window.hwnd(), command);
  // The same command is sent twice: the first goes to the old handler and the second to the new
  // one, so each list ends up with a single entry.
  choose(window.hwnd(), command);
  EXPECT_EQ(activated, std::vector<std::string>{"open"});
  EXPECT_EQ(later, std::vector<std::string>{"open"});
}

// Each window has its own copy of the application menu, so the state of a check item has to be
// carried to every copy and also kept for windows opened later.
TEST_F(Win32MenusTest, ACheckItemFlipsWhereverItIsShown) {
  menus.set_app_menu(
      menu({submenu("view", "View", {check("wrap", "Wrap", false), check("other", "Other", true)})}));
  Win32NativeWindow& first = open_window();
  Win32NativeWindow& second = open_window();

  // One choice in the first window, reported once, even though two bars change.
  choose(first.hwnd(), command_at(first.hwnd(), {0, 0}));
  EXPECT_EQ(activated, std::vector<std::string>{"wrap"});
  EXPECT_TRUE(checked_at(first.hwnd(), {0, 0}));
  // The core flips the item in every menu it shows, and shows nothing again.
  EXPECT_TRUE(checked_at(second.hwnd(), {0, 0}));
  EXPECT_TRUE(checked_at(first.hwnd(), {0, 1})) << "another item keeps its state";
  Win32NativeWindow& third = open_window();
  EXPECT_TRUE(checked_at(third.hwnd(), {0, 0})) << "a window opened later shows the new state";

  // Choosing it in another window flips the shared state back, in all three windows.
  choose(second.hwnd(), command_at(second.hwnd(), {0, 0}));
  EXPECT_FALSE(checked_at(first.hwnd(), {0, 0}));
  EXPECT_FALSE(checked_at(second.hwnd(), {0, 0}));
  EXPECT_FALSE(checked_at(third.hwnd(), {0, 0}));
  EXPECT_EQ(activated, (std::vector<std::string>{"wrap", "wrap"}));
}

// The messages are addressed to the text field and not to the window, so the bar has to be found
// from the child control.
TEST_F(Win32MenusTest, TheBarsShortcutsActFromAnyControlOfTheWindow) {
  Win32NativeWindow& window = open_window();
  HWND field = add_text_field(window, L"");
  menus.set_window_menu(window, menu({
                                    submenu("edit", "&Edit",
                                            {
                                                item("save", "Save", "Ctrl+S"),
                                                item("reload", "Reload", "F5"),
                                                item("next", "Next", "Alt+Shift+N"),
                                                item("logo", "Logo", "Super+L"),
                                                item("off", "Off", "Ctrl+D", false),
                                            }),
                                    submenu("closed", "Closed", {item("hidden", "Hidden", "Ctrl+H")}, false),
                                }));
  struct Case {
    const char* name;
    std::vector<int> held;
    UINT message;
    WPARAM key;
    // Empty when the key is to be left alone; otherwise the id expected from the handler.
    std::optional<std::string> reported;
  };
  // With Alt held a key arrives as WM_SYSKEYDOWN, so both kinds of message have to be looked at.
  // The modifiers must match exactly: Ctrl+Shift+S does not choose the Ctrl+S item. A Super
  // shortcut is shown in the menu but never acts.
  const Case cases[] = {
      {"Ctrl+S", {VK_CONTROL}, WM_KEYDOWN, 'S', "save"},
      {"F5", {}, WM_KEYDOWN, VK_F5, "reload"},
      {"Alt+Shift+N", {VK_MENU, VK_SHIFT}, WM_SYSKEYDOWN, 'N', "next"},
      {"S without Ctrl", {}, WM_KEYDOWN, 'S', std::nullopt},
      {"Ctrl+Shift+S", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'S', std::nullopt},
      {"Ctrl+S released", {VK_CONTROL}, WM_KEYUP, 'S', std::nullopt},
      {"Win+L", {VK_LWIN}, WM_KEYDOWN, 'L', std::nullopt},
      {"a disabled item", {VK_CONTROL}, WM_KEYDOWN, 'D', std::nullopt},
      {"an item of a disabled submenu", {VK_CONTROL}, WM_KEYDOWN, 'H', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    activated.clear();
    // The message names only the key, so the modifiers have to be down while it is translated. The
    // object is local to the loop body, which keeps one case's keys out of the next.
    const HeldKeys held(c.held);
    MSG message{field, c.message, c.key, 1, 0, {}};
    // True means the message has been used up as a shortcut, and false that it still has to go to
    // the control.
    EXPECT_EQ(menus.translate_accelerator(message), c.reported.has_value());
    EXPECT_EQ(activated, c.reported ? std::vector<std::string>{*c.reported} : std::vector<std::string>{});
  }

  // A window without a bar has no shortcuts.
  Win32NativeWindow& plain = open_window();
  // The same Ctrl+S that works in the first window finds nothing here: shortcuts belong to a
  // window and not to the application.
  const HeldKeys held({VK_CONTROL});
  MSG message{plain.hwnd(), WM_KEYDOWN, 'S', 1, 0, {}};
  EXPECT_FALSE(menus.translate_accelerator(message));
}

// There are two ways in: `shortcut_command` only answers which command a key stands for, while
// `translate_accelerator` also runs it. The first leaves out copy and paste so that a page can
// handle them itself.
TEST_F(Win32MenusTest, AWebViewsKeysAreLookedUpWithoutActingAndEditingKeysStayThePages) {
  Win32NativeWindow& window = open_window();
  MenuTree paste = predefined("Paste", "Paste");
  // The `predefined` helper takes no shortcut, so it is added to the node here.
  paste.accelerator = "Ctrl+V";
  MenuTree copy = predefined("Copy", "Copy");
  copy.accelerator = "Ctrl+C";
  menus.set_window_menu(window, menu({submenu("file", "&File", {item("save", "Save", "Ctrl+S")}), paste, copy}));
  const HeldKeys held({VK_CONTROL});
  const MSG save{window.hwnd(), WM_KEYDOWN, 'S', 1, 0, {}};
  const auto command = menus.shortcut_command(save);
  ASSERT_TRUE(command);
  EXPECT_TRUE(activated.empty()) << "looking a key up runs nothing";
  // The lookup refuses both keys although the bar has items for them, and translating the very
  // same message succeeds.
  for (WPARAM key : {WPARAM{'V'}, WPARAM{'C'}}) {
    MSG editing{window.hwnd(), WM_KEYDOWN, key, 1, 0, {}};
    EXPECT_FALSE(menus.shortcut_command(editing)) << static_cast<char>(key);
    // In the window's own controls the same keys are the bar's shortcuts.
    EXPECT_TRUE(menus.translate_accelerator(editing)) << static_cast<char>(key);
  }
  // The command found is the item's, as the system would send it.
  choose(window.hwnd(), *command);
  // Only "save" is listed, although Paste and Copy were translated above: standard items are not
  // reported to the handler.
  EXPECT_EQ(activated, std::vector<std::string>{"save"});
}

TEST_F(Win32MenusTest, TheLoopTranslatesShortcuts) {
  Win32NativeWindow& window = open_window();
  HWND field = add_text_field(window, L"");
  menus.set_window_menu(window, menu({submenu("file", "File", {item("save", "Save", "Ctrl+S")})}));
  const HeldKeys held({VK_CONTROL});
  // The key is posted before the exit is asked for, and the test expects the loop to have
  // translated it by the time `run` returns. Nothing here calls `translate_accelerator` itself.
  loop.run([&] {
    PostMessageW(field, WM_KEYDOWN, 'S', 1);
    loop.exit(0);
  });
  EXPECT_EQ(activated, std::vector<std::string>{"save"});
}

// Runs `task` once the context menu is open, from inside the menu's own loop.
void when_menu_open(Win32EventLoop& loop, std::function<void(HWND menu_window)> task) {
  // This has to be called before `popup`, which returns only when the menu has closed. The posted
  // task is run by the menu's own message loop in between. The task must end the menu, or `popup`
  // would not return.
  loop.post([task = std::move(task)] {
    // The popup window exists as soon as the menu runs.
    HWND menu_window = FindWindowW(L"#32768", nullptr);
    // A failure here leaves only this lambda, so `task` is skipped and the test function goes on.
    ASSERT_TRUE(menu_window) << "no menu on screen";
    task(menu_window);
  });
}

TEST_F(Win32MenusTest, AContextMenuOpensWhereAskedAndClosesWithoutAChoice) {
  Win32NativeWindow& window = open_window();
  // Logical positions are multiplied by this scale, while physical ones are taken as they are.
  const double scale = window.scale_factor();
  struct Case {
    const char* name;
    std::optional<MenuPosition> at;
    POINT client;  // expected, in the window's client area
  };
  // Adding 0.5 before the cut rounds to the nearest pixel. At a scale of 1.25, logical 10 gives
  // 12.5 + 0.5 = 13, and 20 gives 25.5, cut to 25.
  const Case cases[] = {
      {"logical", LogicalMenuPosition{10, 20},
       {static_cast<LONG>(10 * scale + 0.5), static_cast<LONG>(20 * scale + 0.5)}},
      {"physical", PhysicalMenuPosition{30, 40}, {30, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    POINT expected = c.client;
    // The menu's rectangle is read in screen coordinates, so the expected point is converted to
    // match.
    ClientToScreen(window.hwnd(), &expected);
    // Stays empty if the task never ran, which the assertion after `popup` tells apart from a menu
    // in the wrong place.
    std::optional<RECT> shown;
    when_menu_open(loop, [&](HWND menu_window) {
      RECT rect{};
      GetWindowRect(menu_window, &rect);
      shown = rect;
      // Closes the menu without a choice, which lets `popup` return.
      EndMenu();
    });
    menus.popup(window, menu({item("one", "One"), item("two", "Two")}), c.at);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->left, expected.x);
    EXPECT_EQ(shown->top, expected.y);
    // A context menu's choice acts only after `popup` has returned, so messages are pumped first.
    // Otherwise the check would pass even if a choice were still on its way.
    pump_messages(20);
    EXPECT_TRUE(activated.empty());
  }

  // Without a place it opens at the cursor.
  SetCursorPos(200, 150);
  // The position is read back from the system instead of being taken as 200, 150, so the test
  // compares with where the cursor really is.
  POINT cursor{};
  GetCursorPos(&cursor);
  std::optional<RECT> shown;
  when_menu_open(loop, [&](HWND menu_window) {
    RECT rect{};
    GetWindowRect(menu_window, &rect);
    shown = rect;
    EndMenu();
  });
  menus.popup(window, menu({item("one", "One")}), std::nullopt);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->left, cursor.x);
  EXPECT_EQ(shown->top, cursor.y);
}

TEST_F(Win32MenusTest, AContextMenusChoiceActsOnceTheMenuHasClosed) {
  Win32NativeWindow& window = open_window();
  const MenuTree context = menu({item("one", "One"), check("two", "Two", false)});
  for (const auto& [presses, reported] : {std::pair{1, "one"}, std::pair{2, "two"}}) {
    SCOPED_TRACE(reported);
    activated.clear();
    when_menu_open(loop, [presses = presses](HWND menu_window) {
      // No item is highlighted when the menu opens, so one press of Down reaches the first item
      // and two reach the second. The keys are posted, and the menu's loop takes them in order
      // after this task has ended.
      for (int i = 0; i < presses; ++i) PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
    });
    menus.popup(window, context, PhysicalMenuPosition{10, 10});
    // The menu has already closed here, but the choice is held back. A handler therefore never
    // runs inside the caller's own call to `popup`.
    EXPECT_TRUE(activated.empty()) << "not while the call that opened it runs";
    // Pumping delivers the choice, for the plain item and the check item alike.
    pump_messages(20);
    EXPECT_EQ(activated, std::vector<std::string>{reported});
  }
}

TEST_F(Win32MenusTest, StandardItemsActOnTheWindowTheyAreShownIn) {
  RecordingSink* sink = nullptr;
  Win32NativeWindow& window = open_window(&sink);
  RecordingSink* other_sink = nullptr;
  Win32NativeWindow& other = open_window(&other_sink);
  // The paths below use these positions: 0 Minimize, 1 Maximize, 2 Hide, 3 Close, 4 Quit.
  menus.set_window_menu(window, menu({predefined("Minimize", "Minimize"), predefined("Maximize", "Maximize"),
                                      predefined("Hide", "Hide"), predefined("CloseWindow", "Close"),
                                      predefined("Quit", "Exit")}));
  HWND hwnd = window.hwnd();

  choose(hwnd, command_at(hwnd, {1}));
  EXPECT_TRUE(IsZoomed(hwnd));
  choose(hwnd, command_at(hwnd, {1}));
  EXPECT_FALSE(IsZoomed(hwnd)) << "Maximize toggles";
  choose(hwnd, command_at(hwnd, {0}));
  EXPECT_TRUE(IsIconic(hwnd));
  // Brings the window back from the taskbar so that the Hide check starts from a visible, normal
  // window.
  ShowWindow(hwnd, SW_RESTORE);
  choose(hwnd, command_at(hwnd, {2}));
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(IsWindowVisible(other.hwnd()));
  ShowWindow(hwnd, SW_SHOW);

  // Closing only asks the sink. The window stays open, which is why its handle and menu can still
  // be used afterwards.
  choose(hwnd, command_at(hwnd, {3}));
  EXPECT_EQ(sink->close_requests, 1);
  EXPECT_EQ(other_sink->close_requests, 0);
  // Quit adds one request to each window, so the counts go from 1 and 0 to 2 and 1.
  choose(hwnd, command_at(hwnd, {4}));
  EXPECT_EQ(sink->close_requests, 2);
  EXPECT_EQ(other_sink->close_requests, 1) << "Quit asks every window";
  EXPECT_TRUE(activated.empty()) << "standard items are not the page's";

  // From a context menu, the window it opened in.
  when_menu_open(loop, [](HWND menu_window) {
    PostMessageW(menu_window, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu_window, WM_KEYDOWN, VK_RETURN, 0);
  });
  // The other window has no bar of its own. Only its count rises, from 1 to 2, which shows that
  // the item acts on the window passed to `popup`.
  menus.popup(other, menu({predefined("CloseWindow", "Close")}), PhysicalMenuPosition{5, 5});
  pump_messages(20);
  EXPECT_EQ(other_sink->close_requests, 2);
  EXPECT_EQ(sink->close_requests, 2);
}

std::wstring text_of(HWND field) {
  // Room for 127 characters and the terminator, well above the longest text the tests put in a
  // field.
  wchar_t text[128] = {};
  GetWindowTextW(field, text, 128);
  return text;
}

TEST_F(Win32MenusTest, EditingItemsGoToTheFocusedControlOfTheirWindow) {
  Win32NativeWindow& window = open_window();
  HWND field = add_text_field(window, L"hello world");
  menus.set_window_menu(window, menu({predefined("SelectAll", "Select All"), predefined("Cut", "Cut"),
                                      predefined("Copy", "Copy"), predefined("Paste", "Paste"),
                                      predefined("Undo", "Undo")}));
  HWND hwnd = window.hwnd();
  // The positions are 0 Select All, 1 Cut, 2 Copy, 3 Paste and 4 Undo.
  const auto run = [&](int position) { choose(hwnd, command_at(hwnd, {position})); };
  // The editing items act on the focused control, so none of the steps below would mean anything
  // without this.
  ASSERT_EQ(GetFocus(), field);

  // The selection is emptied first so that Select All has something to change: it must then run
  // from 0 to 11, the length of "hello world".
  SendMessageW(field, EM_SETSEL, 0, 0);
  run(0);
  DWORD start = 0, end = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 11u);

  // Cut works on the selection left by the step before, so the whole text goes.
  run(1);
  EXPECT_EQ(text_of(field), L"");
  run(4);
  EXPECT_EQ(text_of(field), L"hello world") << "the cut undone";
  run(0);
  run(2);
  // Emptying the field makes sure that the text seen after the paste comes from the clipboard.
  SetWindowTextW(field, L"");
  run(3);
  EXPECT_EQ(text_of(field), L"hello world");
  // The caret stands behind the text just pasted, so a second paste appends instead of replacing.
  run(3);
  EXPECT_EQ(text_of(field), L"hello worldhello world");

  // The focus in another window: its field is not touched from this window's menu.
  Win32NativeWindow& other = open_window();
  HWND other_field = add_text_field(other, L"elsewhere");
  ASSERT_EQ(GetFocus(), other_field);
  // Everything in the other field is selected, so a cut that went to the wrong window would
  // visibly empty it.
  SendMessageW(other_field, EM_SETSEL, 0, -1);
  run(1);
  EXPECT_EQ(text_of(other_field), L"elsewhere");
  EXPECT_EQ(text_of(field), L"hello worldhello world");
}

// The handler's result decides: true means the action is done and the control is not touched,
// false passes it on to the focused control.
TEST_F(Win32MenusTest, AnEditingHandlerIsAskedBeforeTheFocusedControl) {
  Win32NativeWindow& window = open_window();
  HWND field = add_text_field(window, L"hello");
  menus.set_window_menu(window, menu({predefined("SelectAll", "Select All"), predefined("Maximize", "Maximize")}));
  HWND hwnd = window.hwnd();
  std::vector<std::pair<HWND, std::string>> asked;
  bool takes_it = true;
  menus.set_editing_handler([&](HWND in, std::string_view action) {
    // The action comes as a view, so it is copied to stay valid after the call.
    asked.emplace_back(in, std::string(action));
    return takes_it;
  });
  const auto selection_end = [&] {
    // The end is enough to tell the two outcomes apart: 0 when nothing was selected and 5 when all
    // of "hello" is.
    DWORD start = 0, end = 0;
    SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end;
  };

  SendMessageW(field, EM_SETSEL, 0, 0);
  choose(hwnd, command_at(hwnd, {0}));
  EXPECT_EQ(selection_end(), 0u) << "taken by the handler";
  takes_it = false;
  choose(hwnd, command_at(hwnd, {0}));
  EXPECT_EQ(selection_end(), 5u) << "left to the control";
  choose(hwnd, command_at(hwnd, {1}));
  EXPECT_TRUE(IsZoomed(hwnd));
  // Two entries for three choices, as Maximize is not offered. The handle is that of the window
  // and not of the focused field.
  const std::vector<std::pair<HWND, std::string>> expected = {{hwnd, "SelectAll"}, {hwnd, "SelectAll"}};
  EXPECT_EQ(asked, expected) << "only editing items are offered";
}

TEST_F(Win32MenusTest, AboutShowsTheMetadataInABoxOwnedByTheWindow) {
  Win32NativeWindow& window = open_window();
  MenuTree about = predefined("About", "&About");
  about.about = AboutMetadata{.name = "Orlith", .version = "1.4.2", .copyright = "(c) Orlith"};
  menus.set_window_menu(window, menu({about}));

  // Atomic because the helper thread writes them while the test's thread is running the dialog.
  std::atomic<HWND> owner{nullptr};
  std::atomic<bool> seen{false};
  // The About box holds up `choose` until it is closed, so something else has to close it. The
  // thread looks every 20 ms and gives up after 500 tries, about ten seconds.
  std::thread dismisser([&] {
    for (int i = 0; i < 500 && !seen; ++i) {
      if (HWND dialog = FindWindowW(nullptr, L"About Orlith")) {
        owner = GetWindow(dialog, GW_OWNER);
        seen = true;
        // As the close button would.
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      }
      Sleep(20);
    }
  });
  choose(window.hwnd(), command_at(window.hwnd(), {0}));
  // The thread is joined before the results are read, and before the locals it refers to go out of
  // scope.
  dismisser.join();
  EXPECT_TRUE(seen);
  EXPECT_EQ(owner.load(), window.hwnd());
}

TEST(Win32AboutDialog, ShowsEveryFieldGivenAndLinksTheWebsite) {
  AboutMetadata about;
  about.name = "Orlith";
  about.version = "1.4.2";
  about.short_version = "1.4";
  about.authors = std::vector<std::string>{"Ann", "Bo"};
  about.comments = "Business management";
  about.copyright = "(c) Orlith";
  about.license = "Proprietary";
  about.website = "https://orlith.cloud/";
  about.website_label = "Home page";
  about.credits = "Everyone";
  // The order of the paragraphs is fixed and does not follow the order of assignment: the credits,
  // set last above, come before the website. Name and version share the first paragraph, with the
  // short version in brackets.
  const TaskDialog dialog = about_dialog(about);
  EXPECT_EQ(dialog.title, "About Orlith");
  EXPECT_EQ(dialog.paragraphs, (std::vector<std::string>{"Orlith\nVersion 1.4.2 (1.4)", "Business management",
                                                          "Authors: Ann, Bo", "(c) Orlith", "Proprietary",
                                                          "Everyone", "Home page: https://orlith.cloud/"}));
  EXPECT_EQ(dialog.links, std::vector<std::string>{"https://orlith.cloud/"});

  // A field that isn't given leaves no empty paragraph behind, and the title drops the name.
  const TaskDialog bare = about_dialog(AboutMetadata{});
  EXPECT_EQ(bare.title, "About");
  EXPECT_TRUE(bare.paragraphs.empty());
  EXPECT_TRUE(bare.links.empty());
}

// ---- the parts below the menus ----

TEST(Win32CommandIds, IdsGoRoundAndComeBackOnlyWhenGivenBack) {
  CommandIds ids;
  const UINT first = ids.take();
  const UINT second = ids.take();
  EXPECT_EQ(first, CommandIds::kFirst);
  EXPECT_EQ(second, first + 1);
  // Taking goes on from the last id instead of reusing the lowest free one. A late command for an
  // item that has just gone therefore doesn't hit a new item at once.
  ids.give_back(first);
  EXPECT_EQ(ids.take(), second + 1) << "an id just given back is not the next one";

  while (ids.in_use() < CommandIds::kLast) ASSERT_NE(ids.take(), 0u);
  EXPECT_EQ(ids.take(), 0u) << "none left";
  ids.give_back(second);
  // With all others taken, the search has to go right round to find the one id given back.
  EXPECT_EQ(ids.take(), second);
}

// The ids come from a pool shared by several menus, so the pool has to outlive each menu built
// from it.
TEST(Win32BuiltMenu, HoldsAnIdPerItemUntilItGoesAndTableEntriesForActiveShortcuts) {
  CommandIds ids;
  const MenuTree tree = menu({
      submenu("file", "File",
              {item("save", "Save", "Ctrl+S"), item("logo", "Logo", "Super+L"), item("off", "Off", "F2", false),
               separator(), check("wrap", "Wrap", false)}),
      item("help", "Help", "F1"),
  });
  {
    auto bar = BuiltMenu::build(tree, MenuShape::Bar, ids, 1.0);
    ASSERT_TRUE(bar) << bar.error().message;
    // Save, Logo, Off, Wrap and Help take one id each. The submenu and the separator take none.
    EXPECT_EQ(ids.in_use(), 5u);
    HACCEL table = (*bar)->shortcuts();
    ASSERT_TRUE(table);
    ACCEL entries[8] = {};
    // Four items have a shortcut but only two entries are made: Logo is left out for its Super key
    // and Off because it is disabled. The buffer has room for 8, so extra entries would show up in
    // the count.
    ASSERT_EQ(CopyAcceleratorTableW(table, entries, 8), 2);
    const HMENU file = GetSubMenu((*bar)->handle(), 0);
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[0].key, 'S');
    EXPECT_EQ(entries[0].cmd, GetMenuItemID(file, 0));
    EXPECT_EQ(entries[1].fVirt, FVIRTKEY);
    EXPECT_EQ(entries[1].key, VK_F1);
    EXPECT_EQ(entries[1].cmd, GetMenuItemID((*bar)->handle(), 1));

    // Wrap is at position 4, since the separator before it takes up position 3.
    const MenuCommand* wrap = (*bar)->command(GetMenuItemID(file, 4));
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wrap->menu_id, "wrap");
    EXPECT_EQ(wrap->kind, MenuKind::Check);
    // A disabled item still has a command, marked as not active, so that its id can be recognised
    // and turned down.
    const MenuCommand* off = (*bar)->command(GetMenuItemID(file, 2));
    ASSERT_TRUE(off);
    EXPECT_FALSE(off->active);

    auto popup = BuiltMenu::build(tree, MenuShape::Popup, ids, 1.0);
    ASSERT_TRUE(popup);
    // The second menu is built from the same tree but takes five ids of its own while the first is
    // alive, which makes 10.
    EXPECT_EQ(ids.in_use(), 10u);
    EXPECT_EQ((*popup)->shortcuts(), nullptr) << "a context menu's shortcuts are only shown";
  }
  // Both menus ended with the block above and gave their ids back.
  EXPECT_EQ(ids.in_use(), 0u);
}

TEST(Win32MenuIcon, ImagesAreFittedIntoTheSquare) {
  struct Case {
    std::uint32_t width, height, box;
    std::uint32_t fitted_width, fitted_height;
  };
  // The longer side becomes the box and the other keeps the proportion: 64 by 16 into 16 gives a
  // height of 16 * 16 / 64 = 4. Small images are enlarged, as 8 by 8 becomes 24 by 24. For 1000 by
  // 1 the height would round to nothing, so it is held at 1.
  const Case cases[] = {
      {16, 16, 16, 16, 16}, {32, 32, 16, 16, 16}, {8, 8, 24, 24, 24},
      {64, 16, 16, 16, 4},  {16, 64, 16, 4, 16},  {1000, 1, 16, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " into " << c.box);
    const std::vector<std::uint8_t> pixels(std::size_t{c.width} * c.height * 4, 255);
    const RgbaPixels fitted = fit_into_square(pixels, c.width, c.height, c.box);
    EXPECT_EQ(fitted.width, c.fitted_width);
    EXPECT_EQ(fitted.height, c.fitted_height);
    ASSERT_EQ(fitted.rgba.size(), std::size_t{c.fitted_width} * c.fitted_height * 4);
    // All the input bytes are 255, so any loss from averaging or rounding would show here.
    for (std::uint8_t value : fitted.rgba) ASSERT_EQ(value, 255) << "a plain image stays plain";
  }
  // An image without pixels gives an empty result, with no attempt to scale it.
  EXPECT_TRUE(fit_into_square({}, 0, 0, 16).rgba.empty());
}

TEST(Win32MenuIcon, TransparentPixelsLendNoColourWhenScaledDown) {
  // One opaque red pixel and three transparent black ones become one pixel: red, a quarter
  // covered.
  const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Colour is weighted by alpha: red is 255 * 255 / 255 = 255, while a plain average with the
  // three black pixels would darken it to about 64. Alpha itself is averaged, 255 / 4 = 63.75,
  // rounded to 64.
  const RgbaPixels fitted = fit_into_square(pixels, 2, 2, 1);
  EXPECT_EQ(fitted.rgba, (std::vector<std::uint8_t>{255, 0, 0, 64}));
}

}  // namespace
}  // namespace orlith::win32
