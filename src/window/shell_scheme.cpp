/*
 * Reduces the request URL to its path for the error text, and names the window's origin in the
 * CORS header so that its page can read the reply.
 */
#include "window/shell_scheme.hpp"

namespace orlith {

HttpResponse answer_shell_scheme(const HttpRequest& request, const std::string& window_origin) {
  std::string path = request.url;
  if (const auto scheme_end = path.find("://"); scheme_end != std::string::npos) {
    const auto path_start = path.find('/', scheme_end + 3);
    path = path_start == std::string::npos ? "/" : path.substr(path_start);
  }
  return HttpResponse{
      .status = 500,
      .headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", window_origin}},
      .body = "asset not found: " + path,
  };
}

}  // namespace orlith
