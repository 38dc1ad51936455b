#pragma once
// The answers of the window family's read-only queries, each read on the UI thread from the
// target window, its state record or the window system.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json.hpp"
#include "platform/window_system.hpp"
#include "window/shell_window.hpp"

namespace orlith {

struct WindowQueryInputs {
  const ShellWindow& target;
  const WindowSystem& system;
  PhysicalPosition point;  // the point of monitor_from_point
};

using WindowQuery = Json (*)(const WindowQueryInputs& in);

// The query named `command`, or null when `command` is not one of the plain queries.
WindowQuery find_window_query(std::string_view command);

// A page's coordinate as the system takes it: truncated toward zero, saturating at the 32-bit
// limits (NaN, which JSON cannot carry anyway, reads as 0).
std::int32_t saturating_coordinate(double value);

}  // namespace orlith
