/*
 * Wraps the fixed unknown-web-view message in the bridge's IPC error response.
 */
#include "window/unknown_webview.hpp"

#include <string>

#include "bridge/ipc_request.hpp"

namespace orlith {

HttpResponse unknown_webview_response() { return ipc_error_response(std::string(kUnknownWebViewMessage)); }

}  // namespace orlith
