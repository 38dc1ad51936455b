// The local stand-in of the platform's site, for development and end-to-end tests: its host on
// the loopback, and the self-signed certificate made for it when the project was built.
#include "config/site.hpp"

namespace orlith::embedded {
extern const std::string_view stand_in_certificate_pem;
extern const std::string_view stand_in_certificate_spki;
}

namespace orlith {

std::string_view app_host() { return SHELL_STAND_IN_HOST; }

std::optional<std::string_view> app_host_extra_certificate() {
  return embedded::stand_in_certificate_pem;
}

std::optional<std::string_view> app_host_extra_certificate_spki() {
  std::string_view spki = embedded::stand_in_certificate_spki;
  while (!spki.empty() && (spki.back() == '\n' || spki.back() == '\r')) spki.remove_suffix(1);
  return spki;
}

}  // namespace orlith
