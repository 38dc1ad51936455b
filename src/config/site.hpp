#pragma once
// The platform site a build talks to. Each executable links exactly one definition: the
// product's (the host fixed when it is built) or the local stand-in's.
#include <optional>
#include <string_view>

namespace orlith {

// The platform's application host, as "name" or "name:port".
std::string_view app_host();
// A certificate accepted for the application host although no authority vouches for it: the
// stand-in's self-signed one. The product build has none and trusts nothing extra.
std::optional<std::string_view> app_host_extra_certificate();
// The same certificate named by its public key (the base64 SHA-256 of its SubjectPublicKeyInfo),
// as Chromium-based engines take it.
std::optional<std::string_view> app_host_extra_certificate_spki();

}  // namespace orlith
