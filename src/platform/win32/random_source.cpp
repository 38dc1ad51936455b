#include "platform/win32/random_source.hpp"

#include <bcrypt.h>

#include <algorithm>

namespace orlith::win32 {

RandomSource RandomSource::from_system() {
  return RandomSource(system_function_as<ProcessPrngFunction>(L"bcryptprimitives.dll", "ProcessPrng"));
}

Result<void> RandomSource::fill(std::span<std::uint8_t> out) const {
  if (out.empty()) return {};
  // ProcessPrng cannot fail by contract; it always reports TRUE.
  if (m_process_prng) {
    m_process_prng(out.data(), out.size());
    return {};
  }
  // BCryptGenRandom takes a 32-bit length: large requests go in pieces.
  std::size_t done = 0;
  while (done < out.size()) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 0x7fffffff));
    const NTSTATUS status =
        BCryptGenRandom(nullptr, out.data() + done, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return fail("the system random source failed: " + hresult_text(HRESULT_FROM_NT(status)));
    done += piece;
  }
  return {};
}

}  // namespace orlith::win32
