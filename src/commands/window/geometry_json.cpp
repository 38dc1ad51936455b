/*
 * Turns geometry structs into the JSON objects pages receive; the monitor record is built from the
 * same position and size helpers, so its nested values have the same shape as standalone ones.
 */
#include "commands/window/geometry_json.hpp"

namespace orlith {

Json position_value(PhysicalPosition position) {
  return Json{{"x", position.x}, {"y", position.y}};
}

Json size_value(PhysicalSize size) {
  return Json{{"width", size.width}, {"height", size.height}};
}

Json cursor_value(CursorPosition cursor) {
  return Json{{"x", cursor.x}, {"y", cursor.y}};
}

Json monitor_value(const MonitorInfo& monitor) {
  // A monitor without a name still carries the key, with null as its value.
  return Json{{"name", monitor.name ? Json(*monitor.name) : Json()},
              {"size", size_value(monitor.bounds.size)},
              {"position", position_value(monitor.bounds.position)},
              {"workArea",
               Json{{"position", position_value(monitor.work_area.position)},
                    {"size", size_value(monitor.work_area.size)}}},
              {"scaleFactor", monitor.scale_factor}};
}

Json monitor_value(const std::optional<MonitorInfo>& monitor) {
  return monitor ? monitor_value(*monitor) : Json();
}

}  // namespace orlith
