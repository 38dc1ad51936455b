// The whole shell on the win32 backend under Wine, from start-up to exit status, with a web
// engine that reports a usable runtime and shows nothing: the main window opens as
// configured, its web view is asked for with the profile folder and the login page, and closing
// the window ends the run with status 0.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/application.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_menus.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_platform.hpp"
#include "platform/win32/win32_window_system.hpp"

namespace orlith::win32 {
namespace {

class BlankWebView final : public WebView {
 public:
  Result<void> evaluate_script(const std::string&) override { return {}; }
  void navigate(const std::string& url) override { m_url = url; }
  std::string url() const override { return m_url; }
  PhysicalRect bounds() const override { return {}; }

 private:
  std::string m_url;
};

class BlankEngine final : public WebEngine {
 public:
  std::optional<std::string> runtime_version() const override { return "120.0.2210.91"; }
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink&) override {
    created.push_back(attributes);
    window_title = window.title();
    return std::make_unique<BlankWebView>();
  }
  std::vector<WebViewAttributes> created;
  std::string window_title;
};

TEST(Win32ShellRun, TheMainWindowOpensAndClosingItEndsTheRunWithStatusZero) {
  Win32EventLoop loop;
  Win32Menus menus(loop);
  Win32WindowSystem windows(loop, [&](Win32NativeWindow& window) { menus.add_window(window); });
  BlankEngine engine;
  Win32Os os;
  Platform platform{loop, windows, engine, os, Win32Platform::traits(), menus};

  // Once the main window is on screen, the person closes it.
  std::atomic<bool> seen{false};
  std::thread person([&] {
    for (int i = 0; i < 1000 && !seen; ++i) {
      if (HWND main = FindWindowW(L"Shell Window", L"Orlith - Business Management Platform")) {
        seen = IsWindowVisible(main);
        if (seen) PostMessageW(main, WM_CLOSE, 0, 0);
      }
      Sleep(20);
    }
  });
  const int status = run_shell(platform);
  person.join();

  EXPECT_TRUE(seen);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(engine.created.size(), 1u);
  const WebViewAttributes& webview = engine.created.front();
  EXPECT_EQ(engine.window_title, "Orlith - Business Management Platform");
  EXPECT_EQ(webview.label, "main");
  EXPECT_EQ(webview.url, "https://app.orlith.cloud/login");
  EXPECT_EQ(webview.schemes, (std::vector<std::string>{"shell", "ipc"}));
  EXPECT_EQ(webview.data_directory, os.environment("LOCALAPPDATA").value_or("?") + "\\com.orlith.cloud");
  EXPECT_TRUE(os.directory_exists(webview.data_directory));
  ASSERT_FALSE(webview.scripts.empty());
  EXPECT_NE(webview.scripts.front().source.find("__SHELL_INTERNALS__"), std::string::npos);
}

}  // namespace
}  // namespace orlith::win32
