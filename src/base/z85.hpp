#pragma once
// Z85 (ZeroMQ RFC 32): four bytes, read big-endian, become five printable characters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace orlith {

// `bytes.size()` must be a multiple of 4; anything else is a programming error and fails.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace orlith
