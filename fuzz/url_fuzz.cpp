// Page URLs and Origin headers reach the URL parser unfiltered. Beyond not crashing, a parsed
// URL must be stable: its href parses again to the same href, so a URL the shell stored or
// compared once compares the same the next time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/url.hpp"

namespace {

void check_stable(const orlith::Url& url) {
  orlith::Result<orlith::Url> again = orlith::Url::parse(url.href());
  if (!again || again->href() != url.href() || again->origin() != url.origin()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (orlith::Result<orlith::Url> url = orlith::Url::parse(input)) {
    check_stable(*url);
  }
  // The same bytes as a relative reference, against a page of the shell's own shape.
  static const orlith::Url kBase = *orlith::Url::parse("https://app.orlith.cloud/a/b?q#f");
  if (orlith::Result<orlith::Url> url = orlith::Url::parse(input, &kBase)) {
    check_stable(*url);
  }
  return 0;
}
