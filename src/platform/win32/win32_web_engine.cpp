#include "platform/win32/win32_web_engine.hpp"

namespace orlith::win32 {

std::optional<std::string> Win32WebEngine::runtime_version() const {
  return m_loader ? m_loader->runtime_version() : std::nullopt;
}

Result<std::unique_ptr<WebView>> Win32WebEngine::create_webview(NativeWindow&, const WebViewAttributes&,
                                                                WebViewEventSink&) {
  return fail(std::string(kNoWebEngineError));
}

}  // namespace orlith::win32
