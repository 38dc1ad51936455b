#pragma once
// The JSON shapes in which pages receive window geometry: Position, Size, Cursor position and
// the Monitor record. Everything is in physical pixels.
#include <optional>

#include "base/json.hpp"
#include "platform/geometry.hpp"

namespace orlith {

// {"x", "y"} as signed 32-bit integers.
Json position_value(PhysicalPosition position);
// {"width", "height"} as unsigned 32-bit integers.
Json size_value(PhysicalSize size);
// {"x", "y"} as floating-point numbers, also where the system reports whole pixels.
Json cursor_value(CursorPosition cursor);
// {"name", "size", "position", "workArea": {"position", "size"}, "scaleFactor"}, in that order.
Json monitor_value(const MonitorInfo& monitor);
// The record, or null when there is no monitor.
Json monitor_value(const std::optional<MonitorInfo>& monitor);

}  // namespace orlith
