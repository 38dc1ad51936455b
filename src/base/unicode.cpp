/*
 * Strict UTF-8 decoding and the text checks built on it. next_code_point does the decoding and
 * moves the position only on success; is_valid_utf8 and is_alphanumeric_or walk a text with it and
 * stop at the first failure. Letters and digits are looked up in a constant table of ranges, so no
 * state is kept between calls.
 */
#include "base/unicode.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "base/byte_words.hpp"

namespace orlith {
namespace {

struct Range {
  char32_t first, last;
};
// Both ends of a range belong to it. The ranges must stay sorted and disjoint, because
// is_unicode_alphanumeric finds its range by binary search.
constexpr Range kAlphanumeric[] = {
#include "base/unicode_alnum_table.inc"
};

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[pos]);
  int length;
  char32_t value;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (pos + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to 0,
  // below 0x80, and is refused as overlong.
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return std::nullopt;
  pos += static_cast<std::size_t>(length);
  return value;
}

bool is_valid_utf8(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII, which is most of any text, eight bytes at a time.
    pos = static_cast<std::size_t>(
        byte_words::skip_unmarked(begin + pos, end, [](std::uint64_t word) { return word; }) - begin);
    if (pos == text.size()) break;
    if (!next_code_point(text, pos)) return false;
  }
  return true;
}

bool is_unicode_alphanumeric(char32_t c) {
  const auto* end = std::end(kAlphanumeric);
  // This yields the first range that starts after c, so only the range before it can hold c.
  const auto* it = std::upper_bound(std::begin(kAlphanumeric), end, c,
                                    [](char32_t v, const Range& r) { return v < r.first; });
  return it != std::begin(kAlphanumeric) && c <= (it - 1)->last;
}

bool is_alphanumeric_or(std::string_view text, std::string_view extra) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto c = next_code_point(text, pos);
    if (!c) return false;
    if (is_unicode_alphanumeric(*c)) continue;
    // The ASCII test must come before the cast: U+012D cut to one byte is 0x2D and would pass as
    // '-'.
    if (*c < 0x80 && extra.find(static_cast<char>(*c)) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

}  // namespace orlith
