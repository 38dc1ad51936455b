#include "bridge/invoke_key_check.hpp"

namespace orlith {

bool invoke_key_matches(std::string_view received, std::string_view expected) {
  // Every byte of the expected key is looked at whatever the received text is; a shorter text is
  // read as zeros past its end, and the length difference is folded in at the end.
  unsigned difference = received.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto want = static_cast<unsigned char>(expected[i]);
    const auto got = i < received.size() ? static_cast<unsigned char>(received[i]) : 0u;
    difference |= static_cast<unsigned>(want ^ got);
  }
  // volatile keeps the compiler from turning the loop into an early-exit comparison.
  volatile unsigned result = difference;
  return result == 0;
}

}  // namespace orlith
