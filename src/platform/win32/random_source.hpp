#pragma once
// The system's cryptographic random source: `ProcessPrng` of bcryptprimitives where the system
// has it, else `BCryptGenRandom` with the system-preferred generator (older systems and Wine
// have no `ProcessPrng`).
#include <cstdint>
#include <span>

#include "base/error.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

class RandomSource {
 public:
  // Looks `ProcessPrng` up once.
  static RandomSource from_system();
  // With `process_prng` null, every request goes to the fallback.
  explicit RandomSource(ProcessPrngFunction process_prng) : m_process_prng(process_prng) {}

  Result<void> fill(std::span<std::uint8_t> out) const;
  bool uses_process_prng() const { return m_process_prng != nullptr; }

 private:
  ProcessPrngFunction m_process_prng;
};

}  // namespace orlith::win32
