#pragma once
// The web engine of the Windows executable: the installed WebView2 runtime, found through the
// loader beside the executable. One engine environment per profile folder, shared by the web
// views that keep their data there; each web view fills its window's client area.
#include <WebView2.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_engine.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/webview2_loader.hpp"
#include "platform/win32/win32_event_loop.hpp"
#include "platform/win32/wv2_webview.hpp"

namespace orlith::win32 {

class Win32WebEngine final : public WebEngine {
 public:
  // Without a loader (none beside the executable) no runtime is found. The runtime reports on
  // the UI thread through `loop`'s messages. `extra_browser_arguments` follow the shell's own
  // in every environment.
  Win32WebEngine(Win32EventLoop& loop, std::optional<WebView2Loader> loader, std::string extra_browser_arguments = {})
      : m_loop(loop), m_loader(std::move(loader)), m_extra_browser_arguments(std::move(extra_browser_arguments)) {}
  ~Win32WebEngine() override;

  std::optional<std::string> runtime_version() const override;
  // Runs the loop until the runtime has made the environment (the first time for a profile
  // folder) and the web view; fails with the runtime's error when it cannot.
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override;

  // Key presses inside a page that may be menu shortcuts go here (the page's keys never pass
  // the loop).
  void set_key_handler(KeyHandler handler) { m_keys = std::move(handler); }
  // A standard editing item chosen in `window`: true when a web view of this engine did the edit.
  bool run_editing_action(HWND window, std::string_view action);

 private:
  Result<ComPtr<ICoreWebView2Environment>> environment_for(const std::string& data_directory,
                                                           const std::string& browser_arguments);
  // A controller creation the runtime fails now and then (a runtime being updated, a browser
  // that just ended) is tried again with a new environment, this many times in all.
  static constexpr int kCreationAttempts = 3;
  Result<ComPtr<ICoreWebView2Controller>> create_controller(ICoreWebView2Environment& environment, HWND window,
                                                            HRESULT* failure);
  // The environment of the profile folder and a controller in `window`, tried again as above.
  Result<RuntimeParts> create_parts(const std::string& data_directory, const std::string& browser_arguments,
                                    HWND window);

  Win32EventLoop& m_loop;
  std::optional<WebView2Loader> m_loader;
  std::string m_extra_browser_arguments;
  KeyHandler m_keys;
  std::map<std::string, ComPtr<ICoreWebView2Environment>> m_environments;
  std::map<HWND, Wv2WebView*> m_views;
  std::shared_ptr<Win32WebEngine*> m_self = std::make_shared<Win32WebEngine*>(this);
};

}  // namespace orlith::win32
