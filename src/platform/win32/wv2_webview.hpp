#pragma once
// One WebView2 web view filling a window's client area: its settings, the page scripts, the
// shell's schemes, posted messages, navigation and load reports, key presses for the menu
// bar's shortcuts, a renderer that dies, and file drops. UI thread.
#include <WebView2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/renderer_restarts.hpp"
#include "platform/web_engine.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/win32_event_loop.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/wv2_scheme_exchange.hpp"

namespace orlith::win32 {

// A key message the page has not seen yet: the command of the menu shortcut it is, if any. The
// runtime waits for the answer, so it only looks the key up; the command runs later.
using KeyHandler = std::function<std::optional<UINT>(const MSG&)>;

// A new environment and controller in the same window, for a web view whose browser process
// ended (`dead` is the environment that went with it).
struct RuntimeParts {
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
};
using Recreate = std::function<Result<RuntimeParts>(ICoreWebView2Environment* dead)>;

class Wv2WebView final : public WebView {
 public:
  // Sets up the runtime's new `controller` in `window` as `attributes` say. The page scripts
  // are in place once this returns (it runs the loop until the runtime confirms them); the
  // shell then starts the first navigation. `on_closed` hears when the page ends.
  // `recreate` makes the runtime's parts anew when its browser process ends.
  static Result<std::unique_ptr<Wv2WebView>> attach(Win32EventLoop& loop, Win32NativeWindow& window,
                                                    RuntimeParts parts, const WebViewAttributes& attributes,
                                                    WebViewEventSink& sink, KeyHandler keys, Recreate recreate,
                                                    std::function<void()> on_closed);

  // A browser process that ends is replaced this many times in a web view's life; a renderer
  // that ends is reloaded, but not more often than this in a minute (the rule of every build's
  // web views, platform/renderer_restarts.hpp).
  static constexpr int kBrowserRestarts = 3;
  static constexpr std::size_t kRendererReloadsPerMinute = RendererRestarts::kPerMinute;
  // Closes the controller, which ends the page.
  ~Wv2WebView() override;
  Wv2WebView(const Wv2WebView&) = delete;
  Wv2WebView& operator=(const Wv2WebView&) = delete;

  Result<void> evaluate_script(const std::string& script) override;
  void navigate(const std::string& url) override;
  std::string url() const override;
  PhysicalRect bounds() const override;

  // A standard editing item ("Copy", "SelectAll"...) chosen in the web view's window.
  void run_editing_action(std::string_view action);
  HWND window() const;

 private:
  struct State;
  explicit Wv2WebView(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  std::shared_ptr<State> m_state;
};

}  // namespace orlith::win32
