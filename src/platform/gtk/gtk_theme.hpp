#pragma once
// The desktop's light or dark preference as GTK's settings carry it.
#include "platform/geometry.hpp"

namespace orlith::gtk {

SystemTheme current_system_theme();

}  // namespace orlith::gtk
