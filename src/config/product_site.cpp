// The product's site: the platform's real host, trusted through the system's authorities only.
#include "config/site.hpp"

namespace orlith {

std::string_view app_host() { return SHELL_APP_HOST; }

std::optional<std::string_view> app_host_extra_certificate() { return std::nullopt; }

std::optional<std::string_view> app_host_extra_certificate_spki() { return std::nullopt; }

}  // namespace orlith
