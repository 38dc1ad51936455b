#pragma once
// The system's light or dark setting for applications, as a window that follows the system
// shows it: dark only where the system supports it (Windows 10 build 17763 and later), the
// user's "AppsUseLightTheme" is 0, and high contrast is off.
#include <cstdint>
#include <optional>

#include "platform/geometry.hpp"

namespace orlith::win32 {

struct ThemeInputs {
  std::uint32_t build = 0;                         // the system's build number
  std::optional<std::uint32_t> apps_use_light_theme;  // none when the value is not set
  bool high_contrast = false;
};

SystemTheme theme_from(const ThemeInputs& inputs);
ThemeInputs current_theme_inputs();
inline SystemTheme current_system_theme() { return theme_from(current_theme_inputs()); }

}  // namespace orlith::win32
