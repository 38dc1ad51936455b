// Task dialogs under Wine: the missing-runtime dialog's content with its link, and a dialog that
// is shown and dismissed as a person would.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/win32/win32_task_dialog.hpp"
// After the Windows headers it needs.
#include <commctrl.h>
#include "window/webview_environment.hpp"

namespace orlith::win32 {
namespace {

TEST(Win32TaskDialog, LinksInTheTextBecomeHyperlinksToThemselves) {
  const std::string content = task_dialog_content(missing_runtime_dialog());
  const std::string link = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
  EXPECT_EQ(content,
            "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from <A HREF=\"" +
                link + "\">" + link +
                "</A>\n\nYou may have it installed on another user account, but it is not available for this one.");
  // A link that could break out of the markup is left as plain text.
  TaskDialog hostile{.title = "t", .paragraphs = {"go \"x\" now"}, .links = {"\"x\""}};
  EXPECT_EQ(task_dialog_content(hostile), "go \"x\" now");
}

struct DialogSearch {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK find_dialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  wchar_t title[128] = {}, class_name[32] = {};
  GetWindowTextW(window, title, 128);
  GetClassNameW(window, class_name, 32);
  if (std::wstring(class_name) != L"#32770") return TRUE;
  if (search->title.empty() || search->title == title) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Dismisses the dialog titled `title` that `thread` shows, once it is on screen: with its OK
// button, or with the close button for IDCANCEL. A dialog that never shows up under that title
// is closed anyway after a while, so a failing test ends instead of waiting for a person.
std::thread dismiss_when_shown(DWORD thread, std::wstring title, int button, std::atomic<bool>& seen) {
  return std::thread([thread, title, button, &seen] {
    for (int i = 0; i < 250; ++i) {
      DialogSearch search{title};
      EnumThreadWindows(thread, find_dialog, reinterpret_cast<LPARAM>(&search));
      if (search.found && IsWindowVisible(search.found)) {
        seen = true;
        if (button == IDCANCEL) PostMessageW(search.found, WM_CLOSE, 0, 0);
        else PostMessageW(search.found, TDM_CLICK_BUTTON, static_cast<WPARAM>(button), 0);
        return;
      }
      Sleep(20);
    }
    DialogSearch any{L""};
    EnumThreadWindows(thread, find_dialog, reinterpret_cast<LPARAM>(&any));
    if (any.found) PostMessageW(any.found, WM_CLOSE, 0, 0);
  });
}

TEST(Win32TaskDialog, TheMissingRuntimeDialogIsShownUntilOkOrClosed) {
  // Escape ends the dialog as its close button does on Windows; Wine under a bare X server gives
  // the dialog no keyboard focus, so the close button stands in for it here.
  for (int button : {IDOK, IDCANCEL}) {
    std::atomic<bool> seen{false};
    std::thread dismisser = dismiss_when_shown(GetCurrentThreadId(), L"Error", button, seen);
    auto pressed = show_task_dialog(nullptr, missing_runtime_dialog());
    dismisser.join();
    ASSERT_TRUE(pressed) << pressed.error().message;
    EXPECT_TRUE(seen);
    EXPECT_EQ(*pressed, button);
  }
}

}  // namespace
}  // namespace orlith::win32
