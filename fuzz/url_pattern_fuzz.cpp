// URL patterns are compiled from grants, and tested against whatever URL a page has. The
// input is a pattern, a newline, and a URL: compiling and testing must end, without a crash,
// whatever either holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/url.hpp"
#include "base/url_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const std::string_view pattern_text = input.substr(0, newline);
  const std::string_view url_text =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const auto pattern = orlith::UrlPattern::compile(pattern_text);
  if (!pattern) return 0;
  if (pattern->source() != pattern_text) std::abort();
  if (const auto url = orlith::Url::parse(url_text)) {
    (void)pattern->test(*url);
  }
  return 0;
}
