/*
 * Measures colours in a capture and converts them to and from hex text. Pixels are addressed by
 * one running index, row after row, and packed into an Rgb so they can be hashed, counted and
 * compared as plain integers. The loops take their bounds from width and height, so rgb must hold
 * at least three bytes for each pixel.
 */
#include "rgb_image.hpp"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace orlith::e2e {
namespace {

Rgb pixel_at(const RgbImage& image, std::size_t index) {
  const auto* p = image.rgb.data() + index * 3;
  return (Rgb{p[0]} << 16) | (Rgb{p[1]} << 8) | Rgb{p[2]};
}

std::size_t pixel_count(const RgbImage& image) {
  return std::size_t{image.width} * std::size_t{image.height};
}

}  // namespace

std::vector<ColourCount> colour_histogram(const RgbImage& image) {
  std::unordered_map<Rgb, std::uint64_t> counts;
  const std::size_t pixels = pixel_count(image);
  for (std::size_t i = 0; i < pixels; ++i) ++counts[pixel_at(image, i)];
  std::vector<ColourCount> result;
  result.reserve(counts.size());
  for (const auto& [colour, count] : counts) result.push_back(ColourCount{colour, count});
  std::sort(result.begin(), result.end(), [](const ColourCount& a, const ColourCount& b) {
    // The hash map yields no fixed order, so ties need the colour as a second key.
    return a.count != b.count ? a.count > b.count : a.colour < b.colour;
  });
  return result;
}

std::uint64_t count_colour(const RgbImage& image, Rgb colour) {
  std::uint64_t count = 0;
  const std::size_t pixels = pixel_count(image);
  for (std::size_t i = 0; i < pixels; ++i) count += pixel_at(image, i) == colour ? 1 : 0;
  return count;
}

std::string hex_colour(Rgb colour) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text = "#";
  // Takes one hex digit per step from the top: 0x1A2B3C gives 1 at shift 20 and c at shift 0. Bits
  // above the lowest 24 are ignored.
  for (int shift = 20; shift >= 0; shift -= 4) text += kHex[(colour >> shift) & 0xFu];
  return text;
}

std::optional<Rgb> parse_hex_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  const auto digits = text.substr(1);
  // from_chars would accept a sign-less prefix and stop; every one of the six must be a hex digit.
  if (!std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      })) {
    return std::nullopt;
  }
  Rgb value = 0;
  // The result needs no check: six verified hex digits parse completely and fit in 32 bits.
  std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return value;
}

}  // namespace orlith::e2e
