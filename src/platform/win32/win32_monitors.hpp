#pragma once
// Monitors as the system reports them, in physical pixels: names, rectangles, work areas and
// effective DPI (per-monitor; 96 where the system cannot tell).
#include <optional>
#include <vector>

#include "platform/geometry.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// In the system's enumeration order.
std::vector<MonitorInfo> all_monitors();
std::optional<MonitorInfo> monitor_info(HMONITOR monitor);
// The monitor holding the desktop origin.
std::optional<MonitorInfo> primary_monitor_info();
HMONITOR primary_monitor_handle();

// Effective DPI of a monitor and of a window, 96 where the system has no answer.
UINT monitor_dpi(HMONITOR monitor);
UINT window_dpi(HWND window);
double scale_of_dpi(UINT dpi);

}  // namespace orlith::win32
