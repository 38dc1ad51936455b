#pragma once
// A capture of what the screen shows, reduced to 8-bit RGB whatever the X visual was, and the
// colour measurements the end-to-end tests make on it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::e2e {

struct RgbImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, 3 bytes per pixel: R, G, B
};

// A colour packed as 0xRRGGBB.
using Rgb = std::uint32_t;

struct ColourCount {
  Rgb colour = 0;
  std::uint64_t count = 0;
};

// Every colour in the image with its pixel count, most frequent first. Equal counts are ordered by
// colour so two captures of the same screen always list the same way.
std::vector<ColourCount> colour_histogram(const RgbImage& image);

std::uint64_t count_colour(const RgbImage& image, Rgb colour);

// "#rrggbb" in lower case.
std::string hex_colour(Rgb colour);

// Accepts "#rrggbb" in either case; nothing else.
std::optional<Rgb> parse_hex_colour(std::string_view text);

}  // namespace orlith::e2e
