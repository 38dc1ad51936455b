/*
 * Finds a header by name with only A to Z folded; the first match in list order wins, and the
 * result views the list's own text.
 */
#include "bridge/invoke.hpp"

namespace orlith {

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (const auto& [key, value] : headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i) same = lower(key[i]) == lower(name[i]);
    if (same) return value;
  }
  return std::nullopt;
}

}  // namespace orlith
