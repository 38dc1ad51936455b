/*
 * Draws fresh random bytes and encodes them as text, returning the error if the draw fails.
 */
#include "app/invoke_key.hpp"

#include <array>

#include "base/z85.hpp"

namespace orlith {

Result<std::string> generate_invoke_key(OsServices& os) {
  std::array<std::uint8_t, 16> bytes{};
  if (auto ok = os.random_bytes(bytes); !ok) return std::unexpected(ok.error());
  return z85_encode(bytes);
}

}  // namespace orlith
