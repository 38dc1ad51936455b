#pragma once
// Saves captures as plain 8-bit RGB PNG files, so the image a failed end-to-end run left behind
// opens in any viewer.
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/error.hpp"
#include "rgb_image.hpp"

namespace orlith::e2e {

Result<std::vector<std::uint8_t>> encode_png(const RgbImage& image);

Result<void> write_png(const std::filesystem::path& path, const RgbImage& image);

}  // namespace orlith::e2e
