// The local stand-in of the platform's site, for development and end-to-end tests: its host on
// the loopback, and the self-signed certificate made for it when the project was built.
#include "config/site.hpp"

namespace orlith::embedded {
extern const std::string_view stand_in_certificate_pem;
}

namespace orlith {

std::string_view app_host() { return SHELL_STAND_IN_HOST; }

std::optional<std::string_view> app_host_extra_certificate() {
  return embedded::stand_in_certificate_pem;
}

}  // namespace orlith
