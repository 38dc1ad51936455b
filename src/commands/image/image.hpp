#pragma once
// A picture held on the native side for a page: the image family makes them, the menu family
// puts them on menu items. Once in a table an image never changes, so any thread may read it.
#include <cstdint>
#include <string>

#include "commands/resources/resource_table.hpp"

namespace orlith {

struct Image : Resource {
  Image() = default;
  Image(std::string rgba_bytes, std::uint32_t width_px, std::uint32_t height_px)
      : rgba(std::move(rgba_bytes)), width(width_px), height(height_px) {}

  // Pixels as the page sent them, 4 bytes each (R, G, B, A), rows top to bottom. Kept exactly
  // as given: the byte count is not checked against the size here.
  std::string rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Whether there are exactly width x height pixels: what a native icon must check before it
  // hands the bytes to the window system.
  bool has_consistent_size() const {
    return rgba.size() == std::uint64_t{width} * std::uint64_t{height} * 4;
  }
};

}  // namespace orlith
