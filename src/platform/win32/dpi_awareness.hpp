#pragma once
// Making the process per-monitor DPI aware, once, with the best call the system has:
//   SetProcessDpiAwarenessContext(per-monitor v2), then (v1) when that fails;
//   SetProcessDpiAwareness(per-monitor) where the first function does not exist;
//   SetProcessDPIAware where neither exists.
// "Access denied" from these calls means the awareness is already set (by a manifest, by the
// host, or as Wine does for every process), not a failure.
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// The functions of the chain; a null member is a function the system does not have.
struct DpiAwarenessFunctions {
  BOOL(WINAPI* set_context)(HANDLE context) = nullptr;  // takes a DPI_AWARENESS_CONTEXT
  HRESULT(WINAPI* set_awareness)(int awareness) = nullptr;
  BOOL(WINAPI* set_aware)() = nullptr;

  static DpiAwarenessFunctions from_system();
};

enum class DpiAwareness {
  PerMonitorV2,     // the version 2 context was set
  PerMonitorV1,     // the version 1 context was set
  PerMonitor,       // SetProcessDpiAwareness succeeded
  SystemAware,      // only SetProcessDPIAware exists, and it succeeded
  AlreadySet,       // the system answered access denied: someone set it before
  NotSet,           // every available call failed otherwise, or none exists
};

// Runs the chain; the last error of a failed context call is read with GetLastError.
DpiAwareness make_process_dpi_aware(const DpiAwarenessFunctions& functions);

}  // namespace orlith::win32
