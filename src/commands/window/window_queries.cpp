/*
 * Maps command names to small functions that each read one fact and return it as JSON. The caller
 * looks the function up by name, fills a WindowQueryInputs with a live target and the window
 * system, and calls it on the UI thread. The functions keep no state, so adding a query means
 * adding a table row and adjusting the array's size. The coordinate conversion for
 * monitor_from_point sits here as well and runs before the query does.
 */
#include "commands/window/window_queries.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "commands/window/geometry_json.hpp"

namespace orlith {
namespace {

// Dereferences without a null check, so the target must still have its native window.
// WindowFamily::run picks it through find_target_window, which turns destroyed windows away.
const NativeWindow& native(const WindowQueryInputs& in) { return *in.target.native(); }

// Whatever is not Dark reads as "light", so a page sees one of two strings.
Json theme_value(SystemTheme theme) { return Json(theme == SystemTheme::Dark ? "dark" : "light"); }

// The flags and the scale factor come from the shell's record, which window events keep
// current; minimised, visible, enabled, the title and the geometry are read live.
constexpr std::array<std::pair<std::string_view, WindowQuery>, 24> kQueries{{
    {"title", [](const WindowQueryInputs& in) { return Json(native(in).title()); }},
    // This product sets no window theme, so every window shows the system's.
    {"theme", [](const WindowQueryInputs& in) { return theme_value(in.system.system_theme()); }},
    {"scale_factor", [](const WindowQueryInputs& in) { return Json(in.target.state().scale_factor); }},
    {"inner_position", [](const WindowQueryInputs& in) { return position_value(native(in).inner_position()); }},
    {"outer_position", [](const WindowQueryInputs& in) { return position_value(native(in).outer_position()); }},
    {"inner_size", [](const WindowQueryInputs& in) { return size_value(native(in).inner_size()); }},
    {"outer_size", [](const WindowQueryInputs& in) { return size_value(native(in).outer_size()); }},
    {"is_fullscreen", [](const WindowQueryInputs& in) { return Json(in.target.state().fullscreen); }},
    {"is_minimized", [](const WindowQueryInputs& in) { return Json(native(in).is_minimized()); }},
    {"is_maximized", [](const WindowQueryInputs& in) { return Json(in.target.state().maximized); }},
    {"is_focused", [](const WindowQueryInputs& in) { return Json(in.target.state().focused); }},
    {"is_decorated", [](const WindowQueryInputs& in) { return Json(in.target.state().decorated); }},
    {"is_resizable", [](const WindowQueryInputs& in) { return Json(in.target.state().resizable); }},
    {"is_maximizable", [](const WindowQueryInputs& in) { return Json(in.target.state().maximizable); }},
    {"is_minimizable", [](const WindowQueryInputs& in) { return Json(in.target.state().minimizable); }},
    {"is_closable", [](const WindowQueryInputs& in) { return Json(in.target.state().closable); }},
    {"is_visible", [](const WindowQueryInputs& in) { return Json(native(in).is_visible()); }},
    {"is_enabled", [](const WindowQueryInputs& in) { return Json(native(in).is_enabled()); }},
    {"is_always_on_top", [](const WindowQueryInputs& in) { return Json(native(in).is_always_on_top()); }},
    {"current_monitor", [](const WindowQueryInputs& in) { return monitor_value(native(in).current_monitor()); }},
    {"primary_monitor", [](const WindowQueryInputs& in) { return monitor_value(in.system.primary_monitor()); }},
    {"available_monitors",
     [](const WindowQueryInputs& in) {
       // Starting from an explicit array makes a system without monitors answer [] rather than
       // null.
       Json list = Json::array();
       for (const MonitorInfo& monitor : in.system.monitors()) list.push_back(monitor_value(monitor));
       return list;
     }},
    // No fallback to the nearest monitor: a point off every monitor answers null.
    {"monitor_from_point",
     [](const WindowQueryInputs& in) { return monitor_value(in.system.monitor_from_point(in.point)); }},
    {"cursor_position", [](const WindowQueryInputs& in) { return cursor_value(in.system.cursor_position()); }},
}};

}  // namespace

WindowQuery find_window_query(std::string_view command) {
  // The names are compared exactly and one after another. WindowFamily::has_command relies on the
  // null result to tell these queries from other commands.
  for (const auto& [name, query] : kQueries)
    if (name == command) return query;
  return nullptr;
}

std::int32_t saturating_coordinate(double value) {
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // NaN compares false with everything, so it would slip past both range checks and reach the
  // cast, where converting it is undefined behaviour.
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast because converting an out-of-range double to an integer
  // is undefined. Both limits are exact as doubles: 3000000000.0 gives 2147483647, -3000000000.0
  // gives -2147483648, and -7.9 passes both tests and becomes -7.
  if (value <= double(kMin)) return kMin;
  if (value >= double(kMax)) return kMax;
  return static_cast<std::int32_t>(value);
}

}  // namespace orlith
