#pragma once
// The answer to a call from a web view the shell does not know: one it did not create (a
// window a page opened), or one whose window is gone. Such a view is given nothing.
#include <string_view>

#include "platform/web_engine.hpp"

namespace orlith {

inline constexpr std::string_view kUnknownWebViewMessage = "failed to acquire webview reference";

// The answer on the shell's schemes to a request from such a web view.
HttpResponse unknown_webview_response();

}  // namespace orlith
