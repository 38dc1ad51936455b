// The name a page suggests for a download (its link's download attribute, its server's
// Content-Disposition) reaches the naming rule unfiltered. Whatever it is, the name saved is
// one plain file name: valid UTF-8, no separator, no control character, not hidden, within the
// limit, and stable (cutting it down again changes nothing); every numbered variant stays a
// name the file system takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/unicode.hpp"
#include "platform/download_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string name = orlith::safe_download_name(input);
  if (name.empty() || name.size() > orlith::kDownloadNameLimit) std::abort();
  if (name.front() == '.' || name.front() == ' ' || name.back() == '.' || name.back() == ' ') std::abort();
  for (std::size_t pos = 0; pos < name.size();) {
    const auto code_point = orlith::next_code_point(name, pos);
    if (!code_point || *code_point < 0x20 || *code_point == 0x7f || *code_point == '/' || *code_point == '\\')
      std::abort();
  }
  if (orlith::safe_download_name(name) != name) std::abort();
  if (orlith::numbered_download_name(name, orlith::kDownloadVariants).size() > 255) std::abort();
  return 0;
}
