#pragma once
// Native images from the shell's RGBA pixels (rows top to bottom, 4 bytes per pixel): window
// icons and menu item bitmaps. The caller owns what is returned and destroys it.
#include <cstdint>
#include <span>

#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// A top-down 32-bit DIB section, BGRA; `premultiplied` for the alpha blending menus do. Null
// for an empty image or a byte count that does not match the size.
HBITMAP bitmap_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                         bool premultiplied);
// A 32-bit icon with its alpha channel; null as above.
HICON icon_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

}  // namespace orlith::win32
