#pragma once
// What the fuzz targets of page-input readers share: a failed property ends the run, and every
// failure reason a reader gives becomes text a page is handed as a JSON string, so it must say
// something and be valid UTF-8 (writing it as JSON would throw otherwise).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/unicode.hpp"
#include "bridge/page_json.hpp"

namespace orlith::fuzz {

inline void check(bool condition) {
  if (!condition) std::abort();
}

inline bool valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if (!next_code_point(text, pos)) return false;
  return true;
}

inline void check_reason(const Error& error) {
  check(!error.message.empty());
  check(valid_utf8(error.message));
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input read as the shell reads a page's JSON; none when a page could not have sent it.
inline std::optional<Json> page_json(std::string_view text) {
  auto value = parse_page_json(text);
  if (!value) return std::nullopt;
  return std::move(*value);
}

}  // namespace orlith::fuzz
