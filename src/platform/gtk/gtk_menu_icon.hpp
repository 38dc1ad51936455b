#pragma once
// Pictures beside menu items and in the About dialog: the platform's named icons as themed icons
// of the desktop's icon theme, and RGBA images as pixbufs.
#include <gtk/gtk.h>

#include <string_view>

#include "platform/menu_system.hpp"

namespace orlith::gtk {

// The freedesktop icon name shown for one of the 56 named icons; "image-missing" for a name
// nothing in the icon naming scheme fits.
const char* freedesktop_icon_name(std::string_view native_name);

// A new pixbuf holding a copy of the pixels (the tree's buffer does not outlive the call); null
// for an empty image or one whose pixels do not fill its size.
GdkPixbuf* pixbuf_from_rgba(const MenuIconImage& image);

// A new image widget for an item's icon, 16x16 logical pixels drawn at the window's
// `scale_factor`; null when the image cannot be shown.
GtkWidget* menu_icon_widget(const MenuIcon& icon, int scale_factor);

}  // namespace orlith::gtk
