/*
 * Derives the origin text from a URL, with "null" for data URLs and for web URLs without a host.
 */
#include "window/window_origin.hpp"

namespace orlith {

std::string window_origin(const Url& url, bool use_https_scheme) {
  const std::string& scheme = url.scheme();
  if (scheme == "data") return "null";
  if (scheme != "http" && scheme != "https")
    return std::string(use_https_scheme ? "https://" : "http://") + scheme + ".localhost";
  if (!url.has_host() || url.host().empty()) return "null";
  std::string origin = scheme + "://" + url.host();
  if (url.port()) origin += ":" + std::to_string(*url.port());
  return origin;
}

}  // namespace orlith
