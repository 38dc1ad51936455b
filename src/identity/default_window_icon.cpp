#include "identity/default_window_icon.hpp"

#include <cstddef>

namespace orlith {
namespace embedded {
// Defined in the source generated from resources/icons/32x32.png (tools/build/png_to_rgba).
extern const std::uint8_t default_window_icon_pixels[];
}  // namespace embedded

namespace {

constexpr std::uint32_t kEdge = 32;
constexpr std::size_t kBytes = std::size_t{kEdge} * kEdge * 4;

// Constant-initialised: no start-up code and no guard, only a pointer into the embedded array.
constexpr WindowIcon kDefaultWindowIcon{
    std::span<const std::uint8_t>(embedded::default_window_icon_pixels, kBytes), kEdge, kEdge};

}  // namespace

const WindowIcon& default_window_icon() { return kDefaultWindowIcon; }

}  // namespace orlith
