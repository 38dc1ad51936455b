#pragma once
// Standard base64 (RFC 4648, with padding).
#include <optional>
#include <string>
#include <string_view>

namespace orlith {

std::string base64_encode(std::string_view bytes);
// Strict: rejects characters outside the alphabet, bad padding and bad lengths.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace orlith
