// Native windows of the backend under Wine: the attributes the shell asks for, the state it
// reads, and the events the window reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "backend_test_support.hpp"
#include "identity/default_window_icon.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "recording_sink.hpp"

namespace orlith::win32 {
namespace {

using testing::expected_dpi;
using testing::pump_messages;
using testing::RecordingSink;
using testing::scaled;

WindowAttributes main_window_attributes() {
  const WindowIcon& icon = default_window_icon();
  WindowAttributes a;
  a.label = "main";
  a.title = "Orlith - Business Management Platform";
  a.class_name = "Shell Window";
  a.icon = {icon.rgba, icon.width, icon.height};
  // Sizes here are logical pixels. The tests pass them through scaled() before comparing with the
  // window, so at 144 DPI a width of 1400 is expected as 2100.
  a.width = 1400;
  a.height = 900;
  a.min_width = 1024;
  a.min_height = 700;
  a.center = true;
  return a;
}

class Win32WindowTest : public ::testing::Test {
 protected:
  // Creates the window, delivers the messages that creation queued, then empties the event list so
  // a test sees just what it causes itself. Other sink fields, such as last_size, keep what they
  // got during opening.
  std::unique_ptr<Win32NativeWindow> open(const WindowAttributes& attributes) {
    auto window = system.create_window(attributes, sink);
    // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
    // returns one. Callers get null on failure.
    EXPECT_TRUE(window.has_value()) << (window ? "" : window.error().message);
    if (!window) return nullptr;
    pump_messages();
    sink.events.clear();
    // Ownership moves from the interface pointer to one of the concrete type, which gives the
    // tests hwnd(). The cast holds because this fixture's system is the Win32 one.
    return std::unique_ptr<Win32NativeWindow>(static_cast<Win32NativeWindow*>(window->release()));
  }

  // Declaration order matters: the system is built on the loop and destroyed before it. Windows
  // are locals of the tests, so they are gone before the sink they report to.
  Win32EventLoop loop;
  Win32WindowSystem system{loop, nullptr};
  RecordingSink sink;
};

TEST_F(Win32WindowTest, TheMainWindowOpensAsConfigured) {
  auto window = open(main_window_attributes());
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  EXPECT_TRUE(system.ole_initialised());

  wchar_t class_name[64] = {};
  GetClassNameW(hwnd, class_name, 64);
  EXPECT_STREQ(class_name, L"Shell Window");
  EXPECT_EQ(window->title(), "Orlith - Business Management Platform");
  EXPECT_EQ(window->inner_size(), (PhysicalSize{static_cast<std::uint32_t>(scaled(1400)),
                                                static_cast<std::uint32_t>(scaled(900))}));
  EXPECT_DOUBLE_EQ(window->scale_factor(), expected_dpi() / 96.0);
  EXPECT_TRUE(window->is_visible());
  EXPECT_TRUE(window->is_enabled());
  EXPECT_FALSE(window->is_maximized());
  EXPECT_FALSE(window->is_minimized());
  EXPECT_FALSE(window->is_always_on_top());

  // Centred by its whole outer size in the primary monitor's work area.
  MONITORINFO monitor{};
  // GetMonitorInfoW fails unless cbSize is filled in first.
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  const PhysicalSize outer = window->outer_size();
  const PhysicalPosition position = window->outer_position();
  // The casts keep the arithmetic signed, so a window wider than the work area gives a negative
  // offset instead of a huge unsigned one. For a work area 1920 wide starting at 0 and an outer
  // width of 1416, x is (1920 - 1416) / 2 = 252.
  EXPECT_EQ(position.x, work.left + (work.right - work.left - static_cast<LONG>(outer.width)) / 2);
  EXPECT_EQ(position.y, work.top + (work.bottom - work.top - static_cast<LONG>(outer.height)) / 2);

  // The window class has no icon; the window carries the default window icon, 32 px.
  EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HICON), 0u);
  // WM_GETICON answers with the icon set on the window itself, which tells it apart from a class
  // icon.
  auto big = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0));
  ASSERT_NE(big, nullptr);
  ICONINFO info{};
  // GetIconInfo creates two new bitmaps that the caller must delete, as done below. The icon
  // handle stays the window's and is not destroyed here.
  ASSERT_TRUE(GetIconInfo(big, &info));
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  EXPECT_EQ(bitmap.bmWidth, 32);
  EXPECT_EQ(bitmap.bmHeight, 32);
  EXPECT_EQ(bitmap.bmBitsPixel, 32);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
}

TEST_F(Win32WindowTest, SizeLimitsAreTheClientLimitsInPhysicalPixelsPlusTheFrame) {
  auto window = open(main_window_attributes());
  ASSERT_TRUE(window);
  MINMAXINFO limits{};
  // The message normally arrives with the system's values filled in. An unlikely number takes
  // their place, so a field the window leaves alone can be recognised.
  limits.ptMaxTrackSize = {99999, 99999};
  SendMessageW(window->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  const PhysicalSize outer = window->outer_size(), inner = window->inner_size();
  // The frame is measured on the live window, because its thickness depends on the DPI and the
  // style.
  const LONG frame_x = static_cast<LONG>(outer.width - inner.width);
  const LONG frame_y = static_cast<LONG>(outer.height - inner.height);
  // At 144 DPI the minimum client width of 1024 becomes 1536, and the frame is added on top
  // unscaled.
  EXPECT_EQ(limits.ptMinTrackSize.x, scaled(1024) + frame_x);
  EXPECT_EQ(limits.ptMinTrackSize.y, scaled(700) + frame_y);
  EXPECT_EQ(limits.ptMaxTrackSize.x, 99999);  // no maximum: the system's stays

  // One limit by itself: a minimum width without a minimum height limits the width only.
  WindowAttributes only_width = main_window_attributes();
  only_width.label = "w";
  only_width.min_height.reset();
  only_width.max_width = 1600;
  auto second = open(only_width);
  MINMAXINFO second_limits{};
  // The 7 is a marker: it must survive in y, where no minimum is set, and be replaced in x.
  second_limits.ptMinTrackSize = {7, 7};
  second_limits.ptMaxTrackSize = {99999, 99999};
  SendMessageW(second->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&second_limits));
  // frame_x comes from the first window and fits this one too, as both have the same style and
  // DPI.
  EXPECT_EQ(second_limits.ptMinTrackSize.x, scaled(1024) + frame_x);
  EXPECT_EQ(second_limits.ptMinTrackSize.y, 7);
  EXPECT_EQ(second_limits.ptMaxTrackSize.x, scaled(1600) + frame_x);
  EXPECT_EQ(second_limits.ptMaxTrackSize.y, 99999);
}

TEST_F(Win32WindowTest, AttributesBecomeStyles) {
  WindowAttributes a = main_window_attributes();
  a.resizable = false;
  a.minimizable = false;
  a.always_on_top = true;
  a.skip_taskbar = true;
  a.visible = false;
  a.title = "Fenêtre — 窓";
  auto window = open(a);
  ASSERT_TRUE(window);
  // The styles are read back from the system, so the checks cover what the window really has and
  // not what was asked for.
  const auto style = GetWindowLongPtrW(window->hwnd(), GWL_STYLE);
  const auto ex_style = GetWindowLongPtrW(window->hwnd(), GWL_EXSTYLE);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);  // a window that cannot be resized cannot be maximised
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  // The tool window style is what keeps a window off the taskbar.
  EXPECT_TRUE(ex_style & WS_EX_TOOLWINDOW);
  EXPECT_TRUE(window->is_always_on_top());
  EXPECT_FALSE(window->is_visible());
  EXPECT_EQ(window->title(), "Fenêtre — 窓");  // UTF-8 in, UTF-16 to the system, UTF-8 back
}

TEST_F(Win32WindowTest, ACloseRequestIsLeftToTheShell) {
  auto window = open(main_window_attributes());
  // SendMessageW to a window of the same thread runs its procedure before returning, so the sink
  // can be checked without pumping.
  SendMessageW(window->hwnd(), WM_CLOSE, 0, 0);
  EXPECT_EQ(sink.close_requests, 1);
  EXPECT_TRUE(IsWindow(window->hwnd()));  // still there: the shell decides

  // The handle is copied first because hwnd() is null after destroy(), and IsWindow needs the old
  // value.
  HWND hwnd = window->hwnd();
  window->destroy();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(sink.destroyed);
  EXPECT_EQ(window->hwnd(), nullptr);
  EXPECT_EQ(window->title(), "");  // reads on a destroyed window answer emptily, never crash
}

TEST_F(Win32WindowTest, MovesResizesAndMaximiseAreReportedOncePerChange) {
  auto window = open(main_window_attributes());
  HWND hwnd = window->hwnd();
  // SWP_NOSIZE makes the two zeros ignored, so this is a pure move.
  SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pump_messages();
  EXPECT_TRUE(sink.saw("moved"));
  EXPECT_EQ(sink.last_position, (PhysicalPosition{10, 20}));

  // Emptied between the steps, so that the earlier move cannot answer for the "moved" check after
  // the resize.
  sink.events.clear();
  const PhysicalSize before = window->inner_size();
  // The outer width grows by 100 and the frame stays as it is, so the client area must grow by
  // exactly 100 as well.
  SetWindowPos(hwnd, nullptr, 0, 0, static_cast<int>(window->outer_size().width) + 100,
               static_cast<int>(window->outer_size().height), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pump_messages();
  EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "resized"), 1);
  EXPECT_EQ(sink.last_size, (PhysicalSize{before.width + 100, before.height}));
  EXPECT_FALSE(sink.saw("moved"));

  sink.events.clear();
  window->set_maximized(true);
  pump_messages();
  EXPECT_TRUE(window->is_maximized());
  EXPECT_TRUE(sink.saw("maximized"));
  window->set_maximized(false);
  pump_messages();
  EXPECT_FALSE(window->is_maximized());
  EXPECT_TRUE(sink.saw("restored"));
}

TEST_F(Win32WindowTest, ADpiChangeTakesTheSuggestedRectangleAndReportsTheNewScale) {
  // Without size limits, which at the new scale would hold the window larger.
  WindowAttributes a = main_window_attributes();
  a.min_width.reset();
  a.min_height.reset();
  auto window = open(a);
  // Within the virtual screen: Wine keeps windows no larger than the screen.
  RECT suggested{100, 50, 100 + 1200, 50 + 800};
  // Both words carry the new DPI, and 144 / 96 = 1.5. The message is sent by hand, so no monitor
  // really changes, and the suggested rectangle is an outer one: 1200 by 800 with the frame
  // included.
  SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_TRUE(sink.saw("scale-changed"));
  EXPECT_DOUBLE_EQ(sink.last_scale, 1.5);
  EXPECT_EQ(window->outer_position(), (PhysicalPosition{100, 50}));
  EXPECT_EQ(window->outer_size(), (PhysicalSize{1200, 800}));
  // The reported size is that of the client area, so it is compared with inner_size() and not with
  // the 1200 by 800 above.
  EXPECT_EQ(sink.last_size, window->inner_size());
}

TEST_F(Win32WindowTest, FocusChangesAreReported) {
  auto window = open(main_window_attributes());
  SendMessageW(window->hwnd(), WM_KILLFOCUS, 0, 0);
  SendMessageW(window->hwnd(), WM_SETFOCUS, 0, 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"blurred", "focused"}));
  // The focus going into a child of the window (the web view's) and back stays the window's;
  // the window made inactive from there is a blur.
  HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window->hwnd(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  SendMessageW(window->hwnd(), WM_KILLFOCUS, reinterpret_cast<WPARAM>(child), 0);
  SendMessageW(window->hwnd(), WM_SETFOCUS, reinterpret_cast<WPARAM>(child), 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"blurred", "focused"}));
  SendMessageW(window->hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"blurred", "focused", "blurred"}));
  DestroyWindow(child);
}

TEST_F(Win32WindowTest, ASwitchToDarkAppsIsReportedAsAThemeChange) {
  HKEY key = nullptr;
  // Opens the key or creates it if absent. KEY_SET_VALUE is enough for the writes and for the
  // deletion at the end.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                            0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD light = 1;
  // Light is stored before the window opens, so the later switch to 0 is a real change whatever
  // the user's setting was.
  RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<BYTE*>(&light), sizeof light);
  auto window = open(main_window_attributes());
  EXPECT_EQ(system.system_theme(), SystemTheme::Light);

  DWORD dark = 0;
  RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<BYTE*>(&dark), sizeof dark);
  // Writing the registry notifies no window by itself. The test sends the message that normally
  // follows, with the name of the changed setting as its text.
  SendMessageW(window->hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(system.system_theme(), SystemTheme::Dark);
  EXPECT_TRUE(sink.saw("theme-changed"));
  EXPECT_EQ(sink.last_theme, SystemTheme::Dark);

  // The same setting again is no change.
  sink.events.clear();
  // The stored value is still 0, so the window has to compare with the theme it last knew instead
  // of reporting each message.
  SendMessageW(window->hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_FALSE(sink.saw("theme-changed"));
  RegDeleteValueW(key, L"AppsUseLightTheme");
  RegCloseKey(key);
}

}  // namespace
}  // namespace orlith::win32
