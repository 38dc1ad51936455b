#include "platform/win32/dpi_awareness.hpp"

namespace orlith::win32 {
namespace {

// The awareness contexts are pseudo-handles with fixed values.
HANDLE const kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
HANDLE const kPerMonitorAware = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-3));
constexpr int kProcessPerMonitorDpiAware = 2;

}  // namespace

DpiAwarenessFunctions DpiAwarenessFunctions::from_system() {
  DpiAwarenessFunctions functions;
  functions.set_context =
      system_function_as<decltype(functions.set_context)>(L"user32.dll", "SetProcessDpiAwarenessContext");
  functions.set_awareness =
      system_function_as<decltype(functions.set_awareness)>(L"shcore.dll", "SetProcessDpiAwareness");
  functions.set_aware = system_function_as<decltype(functions.set_aware)>(L"user32.dll", "SetProcessDPIAware");
  return functions;
}

DpiAwareness make_process_dpi_aware(const DpiAwarenessFunctions& f) {
  if (f.set_context) {
    if (f.set_context(kPerMonitorAwareV2)) return DpiAwareness::PerMonitorV2;
    // Systems before Windows 10 1703 do not know the version 2 context (invalid parameter);
    // where the awareness is set already both calls are denied.
    if (f.set_context(kPerMonitorAware)) return DpiAwareness::PerMonitorV1;
    return GetLastError() == ERROR_ACCESS_DENIED ? DpiAwareness::AlreadySet : DpiAwareness::NotSet;
  }
  if (f.set_awareness) {
    const HRESULT result = f.set_awareness(kProcessPerMonitorDpiAware);
    if (SUCCEEDED(result)) return DpiAwareness::PerMonitor;
    return result == E_ACCESSDENIED ? DpiAwareness::AlreadySet : DpiAwareness::NotSet;
  }
  if (f.set_aware) return f.set_aware() ? DpiAwareness::SystemAware : DpiAwareness::NotSet;
  return DpiAwareness::NotSet;
}

}  // namespace orlith::win32
