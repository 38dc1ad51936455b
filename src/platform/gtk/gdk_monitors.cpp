/*
 * Reads monitors from GDK's default display and converts them to plain values in device pixels.
 * Lookup by point goes through the full list, which is built afresh on each call, so no monitor
 * state is kept here. Without a display the results are null, empty or none.
 */
#include "platform/gtk/gdk_monitors.hpp"

#include <algorithm>
#include <string>

namespace orlith::gtk {
namespace {

// At scale 2, a 1280x720 area at x 1280 becomes 2560x1440 at x 2560. A negative size is raised to
// 0 first, as the unsigned cast would make it huge.
PhysicalRect physical(const GdkRectangle& r, int scale) {
  return {{r.x * scale, r.y * scale},
          {static_cast<std::uint32_t>(std::max(0, r.width) * scale),
           static_cast<std::uint32_t>(std::max(0, r.height) * scale)}};
}

std::optional<std::string> monitor_name(GdkMonitor* monitor) {
  // X11 names the monitor by its output connector; GDK 3 shows it as the model.
  const char* model = gdk_monitor_get_model(monitor);
  if (model && *model) return std::string(model);
  return std::nullopt;
}

}  // namespace

MonitorInfo monitor_info(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry, work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  return MonitorInfo{.name = monitor_name(monitor),
                     .bounds = physical(geometry, scale),
                     .work_area = physical(work_area, scale),
                     .scale_factor = static_cast<double>(scale)};
}

GdkMonitor* primary_gdk_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return nullptr;
  // GDK may report no primary monitor, as on Wayland, hence the fallback to index 0.
  if (GdkMonitor* primary = gdk_display_get_primary_monitor(display)) return primary;
  return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

std::vector<MonitorInfo> all_monitors() {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i)
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) out.push_back(monitor_info(monitor));
  return out;
}

std::optional<MonitorInfo> monitor_at(PhysicalPosition point) {
  // Where monitors overlap, as when mirrored, the first in GDK's order wins.
  for (const MonitorInfo& monitor : all_monitors())
    if (monitor.bounds.contains(point)) return monitor;
  return std::nullopt;
}

}  // namespace orlith::gtk
