/*
 * Builds the base URL of a custom scheme in the platform's form; only the `http(s)` form heeds
 * `secure`.
 */
#include "platform/platform.hpp"

namespace orlith {

std::string PlatformTraits::scheme_base_url(std::string_view scheme, bool secure) const {
  const std::string prefix = secure ? "https" : "http";
  if (scheme_as_localhost_subdomain) return prefix + "://" + std::string(scheme) + ".localhost/";
  return std::string(scheme) + "://localhost/";
}

}  // namespace orlith
