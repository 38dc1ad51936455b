#include "platform/win32/win32_web_engine.hpp"

namespace orlith::win32 {

Result<std::unique_ptr<WebView>> Win32WebEngine::create_webview(NativeWindow&, const WebViewAttributes&,
                                                                WebViewEventSink&) {
  return fail(std::string(kNoWebEngineError));
}

}  // namespace orlith::win32
