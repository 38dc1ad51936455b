/*
 * Converts the shell's RGBA pixels into GDI bitmaps and icons. Both kinds go through
 * `bitmap_from_rgba`, which checks the size, lets the system allocate the pixel memory and fills
 * it in BGRA order. Icons ask for it unmultiplied, then combine it with a mask and drop both
 * intermediate bitmaps.
 */
#include "platform/win32/rgba_bitmap.hpp"

#include <cstring>
#include <limits>

namespace orlith::win32 {

HBITMAP bitmap_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                         bool premultiplied) {
  constexpr std::uint32_t kLimit = 1u << 14;  // larger than any icon or menu image
  // The limit also keeps the negated height and the byte count in range: 16384 x 16384 x 4 is
  // 2^30.
  if (width == 0 || height == 0 || width > kLimit || height > kLimit) return nullptr;
  const std::size_t pixels = std::size_t{width} * height;
  if (rgba.size() != pixels * 4) return nullptr;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down rows, as the pixels come
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) return bitmap;
  auto* out = static_cast<std::uint8_t*>(bits);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* in = rgba.data() + i * 4;
    const unsigned alpha = in[3];
    const auto channel = [&](std::uint8_t value) {
      // Adding 127 rounds to nearest: value 200 at alpha 128 gives 25727 / 255 = 100, and alpha
      // 255 leaves a value unchanged.
      return premultiplied ? static_cast<std::uint8_t>((value * alpha + 127) / 255) : value;
    };
    out[i * 4 + 0] = channel(in[2]);
    out[i * 4 + 1] = channel(in[1]);
    out[i * 4 + 2] = channel(in[0]);
    out[i * 4 + 3] = static_cast<std::uint8_t>(alpha);
  }
  return bitmap;
}

HICON icon_from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  HBITMAP color = bitmap_from_rgba(rgba, width, height, false);
  if (!color) return nullptr;
  // With a 32-bit colour bitmap the system takes transparency from its alpha; the mask only
  // has to exist.
  HBITMAP mask = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 1, nullptr);
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = color;
  icon.hbmMask = mask;
  HICON result = mask ? CreateIconIndirect(&icon) : nullptr;
  // CreateIconIndirect copies both bitmaps, so they are deleted whether or not it succeeded.
  if (mask) DeleteObject(mask);
  DeleteObject(color);
  return result;
}

}  // namespace orlith::win32
