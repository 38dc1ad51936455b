/*
 * Plain value types for monitors, windows and the cursor, compared field by field where equality
 * is defined, with a hit test for rectangles.
 */
#pragma once
// Window and monitor geometry. Positions and sizes are physical (device) pixels unless a name
// says logical.
#include <cstdint>
#include <optional>
#include <string>

namespace orlith {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  // The right and bottom edges are outside: x 1920 with width 1920 covers 1920 to 3839, so
  // side-by-side rectangles never share a point. An empty rectangle contains nothing. The 64-bit
  // sums keep a negative position from turning unsigned.
  bool contains(PhysicalPosition p) const {
    return std::int64_t{p.x} >= position.x && std::int64_t{p.y} >= position.y &&
           std::int64_t{p.x} < std::int64_t{position.x} + size.width &&
           std::int64_t{p.y} < std::int64_t{position.y} + size.height;
  }
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct CursorPosition {
  double x = 0;
  double y = 0;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalRect bounds;
  PhysicalRect work_area;
  double scale_factor = 1.0;
};

enum class SystemTheme { Light, Dark };

}  // namespace orlith
