/*
 * Copies one window record field by field into the attributes a native window is created from,
 * without checking or converting values.
 */
#include "window/window_attributes.hpp"

namespace orlith {

WindowAttributes window_attributes(const WindowSettings& s, WindowIconPixels icon) {
  // Designated initializers must keep the order in which WindowAttributes declares its members. A
  // member left out takes its default without an error, so a new setting reaches the window only
  // when it is added here as well.
  return WindowAttributes{
      .label = s.label,
      .title = s.title,
      .class_name = s.window_classname.value_or("Shell Window"),
      .icon = icon,
      .width = s.width,
      .height = s.height,
      .min_width = s.min_width,
      .min_height = s.min_height,
      .max_width = s.max_width,
      .max_height = s.max_height,
      .x = s.x,
      .y = s.y,
      .center = s.center,
      .resizable = s.resizable,
      .maximizable = s.maximizable,
      .minimizable = s.minimizable,
      .closable = s.closable,
      .fullscreen = s.fullscreen,
      .focus = s.focus,
      .focusable = s.focusable,
      .visible = s.visible,
      .decorations = s.decorations,
      .maximized = s.maximized,
      .always_on_top = s.always_on_top,
      .always_on_bottom = s.always_on_bottom,
      .content_protected = s.content_protected,
      .skip_taskbar = s.skip_taskbar,
      .shadow = s.shadow,
      .transparent = s.transparent,
  };
}

}  // namespace orlith
