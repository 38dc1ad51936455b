#pragma once
// The web engine of the Windows executable. The WebView2 binding is not part of this build yet:
// creating a web view fails with a clear error, so start-up ends as it does for any window that
// cannot be made, and nothing pretends to show a page.
#include "platform/web_engine.hpp"

namespace orlith::win32 {

class Win32WebEngine final : public WebEngine {
 public:
  std::optional<std::string> runtime_version() const override { return std::nullopt; }
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override;
};

// The error text of a web view this build cannot create.
inline constexpr std::string_view kNoWebEngineError =
    "this build of the shell has no web engine: the WebView2 binding is not built in";

}  // namespace orlith::win32
