#pragma once
// The web engine of the Windows executable: the installed WebView2 runtime, found through the
// loader beside the executable. The binding that creates web views in it is not built in yet:
// where a usable runtime is found, creating a web view fails with a clear error, so start-up
// ends as it does for any window that cannot be made and nothing pretends to show a page.
#include <optional>

#include "platform/web_engine.hpp"
#include "platform/win32/webview2_loader.hpp"

namespace orlith::win32 {

class Win32WebEngine final : public WebEngine {
 public:
  // Without a loader (none beside the executable) no runtime is found.
  explicit Win32WebEngine(std::optional<WebView2Loader> loader) : m_loader(std::move(loader)) {}

  std::optional<std::string> runtime_version() const override;
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override;

 private:
  std::optional<WebView2Loader> m_loader;
};

// The error text of a web view this build cannot create.
inline constexpr std::string_view kNoWebEngineError =
    "this build of the shell has no web engine: the WebView2 binding is not built in";

}  // namespace orlith::win32
