/*
 * Validates the dimensions and the byte count, then wraps one copy of the pixels as an 8-bit RGBA
 * pixbuf.
 */
#include "platform/gtk/rgba_pixbuf.hpp"

#include <climits>

namespace orlith::gtk {

GdkPixbuf* pixbuf_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  // GdkPixbuf sizes are ints, with a row stride of width x 4.
  if (width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX) return nullptr;
  // Widened before multiplying, so the product is not cut to 32 bits.
  if (rgba.size() != std::size_t{width} * height * 4) return nullptr;
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(width),
                                                static_cast<int>(height), static_cast<int>(width * 4));
  // The pixbuf holds its own reference to the bytes.
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace orlith::gtk
