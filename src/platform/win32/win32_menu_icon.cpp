/*
 * Scales a page's RGBA image to the size of a menu item image and makes a bitmap of it.
 * menu_item_bitmap gets the side from the window's scale, has fit_into_square resample the pixels,
 * and passes them on to become a bitmap. The resampling treats the two directions separately:
 * shares works out the source pixels and weights for columns and for rows, and their products
 * weight each source pixel.
 */
#include "platform/win32/win32_menu_icon.hpp"

#include <algorithm>
#include <cmath>

#include "platform/win32/rgba_bitmap.hpp"

namespace orlith::win32 {
namespace {

constexpr double kMenuImageSide = 16;  // the small icon size at 100 %

// One source pixel's part in a target pixel, as a fraction of it: the weights for one target pixel
// add up to 1, apart from rounding.
struct Share {
  std::uint32_t source;
  double weight;
};

// For each of `to` target pixels along one side, the source pixels of the `from` it covers and
// how much of each.
std::vector<std::vector<Share>> shares(std::uint32_t from, std::uint32_t to) {
  std::vector<std::vector<Share>> out(to);
  // Source pixels per target pixel. From 3 to 2 it is 1.5: target 0 spans 0 to 1.5 and takes
  // source 0 with 1 / 1.5 = 0.67 and source 1 with 0.5 / 1.5 = 0.33. When enlarging it is below 1,
  // and neighbouring targets share a source pixel.
  const double step = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    const double start = i * step, end = (i + 1) * step;
    const auto first = static_cast<std::uint32_t>(start);
    // The cap keeps a rounding error in `end` from reaching past the last source pixel.
    const auto last = std::min(from, static_cast<std::uint32_t>(std::ceil(end)));
    for (std::uint32_t s = first; s < last; ++s) {
      const double covered = std::min<double>(end, s + 1) - std::max<double>(start, s);
      if (covered > 0) out[i].push_back(Share{s, covered / step});
    }
  }
  return out;
}

std::uint32_t fitted_side(std::uint32_t side, std::uint32_t longest, std::uint32_t box) {
  // The product is taken in 64 bits so it cannot overflow, and the division rounds down: for 100 x
  // 3 in a box of 16 the short side gives 48 / 100 = 0, which the next line raises to 1.
  const auto fitted = static_cast<std::uint32_t>(std::uint64_t{side} * box / longest);
  return std::max<std::uint32_t>(fitted, 1);
}

std::uint8_t to_byte(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

RgbaPixels fit_into_square(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                           std::uint32_t box) {
  // The size check also guards the reads below, which index `rgba` by width and height alone.
  if (width == 0 || height == 0 || box == 0 || rgba.size() != std::size_t{width} * height * 4) return {};
  const std::uint32_t longest = std::max(width, height);
  RgbaPixels out;
  out.width = fitted_side(width, longest, box);
  out.height = fitted_side(height, longest, box);
  if (out.width == width && out.height == height) {
    out.rgba.assign(rgba.begin(), rgba.end());
    return out;
  }
  const auto across = shares(width, out.width);
  const auto down = shares(height, out.height);
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    for (std::uint32_t x = 0; x < out.width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (const Share& row : down[y]) {
        for (const Share& column : across[x]) {
          const std::uint8_t* in = rgba.data() + (std::size_t{row.source} * width + column.source) * 4;
          const double weight = row.weight * column.weight;
          // Colours are weighted by alpha too. Half opaque red and half fully transparent green
          // gives an alpha of 127.5, stored as 128, and a red of 255 with no green in it.
          const double alpha = in[3] * weight;
          sum[0] += in[0] * alpha;
          sum[1] += in[1] * alpha;
          sum[2] += in[2] * alpha;
          sum[3] += alpha;
        }
      }
      std::uint8_t* pixel = out.rgba.data() + (std::size_t{y} * out.width + x) * 4;
      // Back to straight alpha, as the pixels came.
      for (int c = 0; c < 3; ++c) pixel[c] = sum[3] > 0 ? to_byte(sum[c] / sum[3]) : 0;
      pixel[3] = to_byte(sum[3]);
    }
  }
  return out;
}

std::uint32_t menu_image_side(double scale_factor) {
  // A scale of 1.5 gives 24; the clamp keeps the side between 16 and 128.
  const double side = std::round(kMenuImageSide * std::clamp(scale_factor, 1.0, 8.0));
  return static_cast<std::uint32_t>(side);
}

HBITMAP menu_item_bitmap(const MenuIcon& icon, double scale_factor) {
  const auto* image = std::get_if<MenuIconImage>(&icon);
  if (!image || !image->rgba) return nullptr;
  const RgbaPixels fitted =
      fit_into_square(*image->rgba, image->width, image->height, menu_image_side(scale_factor));
  // Menus blend item bitmaps with premultiplied alpha.
  return bitmap_from_rgba(fitted.rgba, fitted.width, fitted.height, true);
}

}  // namespace orlith::win32
