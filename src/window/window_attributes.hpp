#pragma once
// What a window record of the configuration asks of the window system.
#include "config/window_settings.hpp"
#include "platform/window_system.hpp"

namespace orlith {

// The record's attributes, with the defaults the record leaves open: the class name
// "Shell Window" and `icon` as the window's icon.
WindowAttributes window_attributes(const WindowSettings& settings, WindowIconPixels icon);

}  // namespace orlith
