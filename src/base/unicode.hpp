#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace orlith {

// Decodes one UTF-8 code point at `pos` and advances past it; nullopt for malformed input
// (overlong forms, surrogates, truncated sequences, values past U+10FFFF).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);
// The whole text is well-formed UTF-8 in the sense of next_code_point.
bool is_valid_utf8(std::string_view text);
// Letters and digits in the Unicode sense.
bool is_unicode_alphanumeric(char32_t c);
// Every code point is a letter or digit, or one of `extra` (ASCII); false for invalid UTF-8.
bool is_alphanumeric_or(std::string_view text, std::string_view extra);

}  // namespace orlith
