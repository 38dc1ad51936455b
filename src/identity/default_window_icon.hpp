#pragma once
// The icon every window gets when it is created: the 32 px image of the executable's icon set,
// compiled into read-only data at build time.
#include <cstdint>
#include <span>

namespace orlith {

struct WindowIcon {
  std::span<const std::uint8_t> rgba;  // rows top to bottom, 4 bytes per pixel: R, G, B, A
  std::uint32_t width;
  std::uint32_t height;
};

// The same object on every call; its pixels are the embedded bytes themselves, not a copy.
const WindowIcon& default_window_icon();

}  // namespace orlith
