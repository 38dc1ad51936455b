/*
 * Turns monitor handles into MonitorInfo records and DPI values into scale factors. Listing first
 * gathers the handles, then fills in each record through the same lookup that serves a single
 * monitor. DPI functions are looked up at run time, so their absence leads to a fallback, not a
 * load failure.
 */
#include "platform/win32/win32_monitors.hpp"

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {
namespace {

constexpr UINT kDefaultDpi = 96;
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

PhysicalRect rect_of(const RECT& r) {
  return PhysicalRect{{r.left, r.top},
                      {static_cast<std::uint32_t>(r.right - r.left), static_cast<std::uint32_t>(r.bottom - r.top)}};
}

// Runs inside EnumDisplayMonitors, with the caller's vector passed as the LPARAM; returning FALSE
// would end the enumeration early.
BOOL CALLBACK collect(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  reinterpret_cast<std::vector<HMONITOR>*>(list)->push_back(monitor);
  return TRUE;
}

}  // namespace

// 144 DPI gives 1.5; zero counts as 96 and gives 1.0, so a caller never gets a zero scale.
double scale_of_dpi(UINT dpi) { return static_cast<double>(dpi ? dpi : kDefaultDpi) / 96.0; }

UINT monitor_dpi(HMONITOR monitor) {
  using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  static const auto get_dpi = system_function_as<GetDpiForMonitorFunction>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (monitor && get_dpi && SUCCEEDED(get_dpi(monitor, kEffectiveDpi, &x, &y)) && x) return x;
  return kDefaultDpi;
}

UINT window_dpi(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi = system_function_as<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
  // Zero from the system counts as no answer, and the DPI of the nearest monitor stands in.
  if (window && get_dpi)
    if (const UINT dpi = get_dpi(window)) return dpi;
  return monitor_dpi(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

std::optional<MonitorInfo> monitor_info(HMONITOR monitor) {
  if (!monitor) return std::nullopt;
  MONITORINFOEXW info{};
  // The size tells Windows that this is the extended structure, with room for szDevice.
  info.cbSize = sizeof info;
  MonitorInfo out;
  // When this fails the record is still returned, with its scale filled in and the other fields
  // left at their defaults.
  if (GetMonitorInfoW(monitor, &info)) {
    out.name = to_utf8(info.szDevice);
    out.bounds = rect_of(info.rcMonitor);
    out.work_area = rect_of(info.rcWork);
  }
  out.scale_factor = scale_of_dpi(monitor_dpi(monitor));
  return out;
}

std::vector<MonitorInfo> all_monitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&handles));
  std::vector<MonitorInfo> monitors;
  for (HMONITOR handle : handles)
    if (auto info = monitor_info(handle)) monitors.push_back(std::move(*info));
  return monitors;
}

HMONITOR primary_monitor_handle() { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }

std::optional<MonitorInfo> primary_monitor_info() { return monitor_info(primary_monitor_handle()); }

}  // namespace orlith::win32
