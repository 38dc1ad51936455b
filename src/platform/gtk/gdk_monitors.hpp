#pragma once
// Monitors as GDK knows them, in physical pixels. GDK measures in logical pixels and gives
// each monitor a whole-number scale factor.
#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "platform/geometry.hpp"

namespace orlith::gtk {

MonitorInfo monitor_info(GdkMonitor* monitor);
// The primary monitor, else the first one; null on a display without monitors.
GdkMonitor* primary_gdk_monitor();
std::vector<MonitorInfo> all_monitors();
std::optional<MonitorInfo> monitor_at(PhysicalPosition point);

}  // namespace orlith::gtk
