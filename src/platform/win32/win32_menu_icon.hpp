#pragma once
// Images beside menu items on Windows. A page's image is fitted into the square of a small icon
// at the window's scale and shown with its alpha. The platform's named icons ("User",
// "Folder"...) come from another desktop's image set and Windows has no counterpart for them:
// an item with a named icon shows its text alone, aligned with the items that have an image.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/menu_system.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

struct RgbaPixels {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// `rgba` (width x height x 4 bytes) scaled to fit a `box` x `box` square with its proportions
// kept, each side at least one pixel. Every target pixel is the area-weighted average of the
// source pixels it covers, taken with premultiplied alpha so transparent pixels lend no colour.
RgbaPixels fit_into_square(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                           std::uint32_t box);

// The side of the square item images are fitted into at `scale_factor`.
std::uint32_t menu_image_side(double scale_factor);

// The bitmap an item shows for `icon`, owned by the caller; null for a named icon or an image
// that cannot be made.
HBITMAP menu_item_bitmap(const MenuIcon& icon, double scale_factor);

}  // namespace orlith::win32
