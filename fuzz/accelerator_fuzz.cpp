// Accelerator texts come from pages. Beyond not crashing, whatever parses must print as a
// canonical text that parses back to the same accelerator, since that text is what the
// window system and the headless host show.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/accelerator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto accelerator = orlith::parse_accelerator(input)) {
    if (orlith::parse_accelerator(orlith::canonical_text(*accelerator)) != accelerator) {
      std::abort();
    }
  }
  return 0;
}
