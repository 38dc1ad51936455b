#pragma once
// RGBA pixels (4 bytes a pixel, rows without padding) as a GdkPixbuf.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <span>

namespace orlith::gtk {

// A new pixbuf holding a copy of the pixels, so it may outlive them; null for an empty image or
// one whose byte count is not width x height x 4.
GdkPixbuf* pixbuf_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace orlith::gtk
