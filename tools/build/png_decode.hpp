#pragma once
// A small, strict PNG reader for the build's own icon images: 8-bit RGBA, non-interlaced, nothing
// else. Anything outside that narrow form is refused with a message naming the problem, so a
// re-exported icon in another format fails the build instead of embedding wrong pixels.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace orlith {

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel: R, G, B, A
};

// The largest edge accepted; icons never come near it, and it bounds the memory a bad header
// can make the decoder reserve.
inline constexpr std::uint32_t kPngMaxEdge = 4096;

Result<PngImage> decode_png(std::span<const std::uint8_t> file);

// Reads the whole file and decodes it; errors name the path.
Result<PngImage> load_png(const std::filesystem::path& path);

}  // namespace orlith
