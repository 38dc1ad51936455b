#include "platform/download_names.hpp"

#include "base/unicode.hpp"

namespace orlith {
namespace {

// Where the extension starts: the last dot that is not the name's first character.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name.size();
  return dot;
}

// The longest prefix of `text` of at most `limit` bytes that ends on a character boundary.
// `text` is valid UTF-8 here.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

bool is_trimmed(char c) { return c == '.' || c == ' '; }

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos)
    suggested.remove_prefix(slash + 1);

  std::string clean;
  clean.reserve(suggested.size());
  std::size_t pos = 0;
  while (pos < suggested.size()) {
    const std::size_t start = pos;
    const auto code_point = next_code_point(suggested, pos);
    if (!code_point) {
      clean += '_';
      pos = start + 1;
    } else if (*code_point < 0x20 || *code_point == 0x7f) {
      clean += '_';
    } else {
      clean.append(suggested.substr(start, pos - start));
    }
  }

  std::string_view name = clean;
  while (!name.empty() && is_trimmed(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_trimmed(name.back())) name.remove_suffix(1);
  if (name.empty()) return std::string(kFallbackDownloadName);
  if (name.size() <= kDownloadNameLimit) return std::string(name);

  // Too long: keep a short extension whole and shorten the rest; a long one is just more name.
  std::size_t ext_at = extension_start(name);
  if (name.size() - ext_at > kDownloadNameLimit / 4) ext_at = name.size();
  const std::string_view extension = name.substr(ext_at);
  std::string shortened(utf8_prefix(name.substr(0, ext_at), kDownloadNameLimit - extension.size()));
  while (!shortened.empty() && is_trimmed(shortened.back())) shortened.pop_back();
  if (shortened.empty()) return std::string(kFallbackDownloadName);
  return shortened + std::string(extension);
}

std::string numbered_download_name(std::string_view name, unsigned variant) {
  if (variant == 0) return std::string(name);
  const std::size_t ext_at = extension_start(name);
  return std::string(name.substr(0, ext_at)) + " (" + std::to_string(variant) + ")" +
         std::string(name.substr(ext_at));
}

}  // namespace orlith
