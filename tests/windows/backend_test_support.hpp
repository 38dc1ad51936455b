#pragma once
// What several backend tests share: the DPI the Wine prefix runs at, a way to let the system
// deliver the messages a call has queued, and keys held down.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/windows_api.hpp"

namespace orlith::win32::testing {

// The DPI the test run's prefix is set to (ORLITH_TEST_DPI, 96 when unset).
inline UINT expected_dpi() {
  const char* value = std::getenv("ORLITH_TEST_DPI");
  return value ? static_cast<UINT>(std::atoi(value)) : 96u;
}

inline LONG scaled(double logical) { return static_cast<LONG>(logical * expected_dpi() / 96.0 + 0.5); }

// Dispatches what is queued for this thread, for up to `milliseconds`.
inline void pump_messages(DWORD milliseconds = 50) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(1);
  } while (GetTickCount64() < deadline);
}

// Holds the given keys down for the thread while it lives, as GetKeyState reads them.
class HeldKeys {
 public:
  explicit HeldKeys(const std::vector<int>& keys) {
    GetKeyboardState(m_before);
    BYTE state[256] = {};
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(m_before); }
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

 private:
  BYTE m_before[256] = {};
};

}  // namespace orlith::win32::testing
