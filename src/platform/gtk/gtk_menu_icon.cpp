/*
 * Turns a menu item's icon into a GTK image widget. A name is mapped through a fixed table to a
 * themed icon, which GTK looks up in the current icon theme; pixel data becomes a pixbuf, is
 * scaled to fit the menu's square and is drawn through a cairo surface. Each step drops its own
 * reference once the next object holds what it needs, so the caller gets just the widget.
 */
#include "platform/gtk/gtk_menu_icon.hpp"

#include <algorithm>
#include <string>

#include "platform/gtk/rgba_pixbuf.hpp"

namespace orlith::gtk {
namespace {

struct IconName {
  std::string_view native;
  const char* freedesktop;
};

// Names with no counterpart in the naming scheme ("Path", "SmartBadge") are left out and show
// the missing-image icon.
constexpr IconName kIconNames[] = {
    {"Add", "list-add"},
    {"Advanced", "preferences-system"},
    {"Bluetooth", "bluetooth"},
    {"Bookmarks", "user-bookmarks"},
    {"Caution", "dialog-warning"},
    {"ColorPanel", "preferences-color"},
    {"ColumnView", "view-dual"},
    {"Computer", "computer"},
    {"EnterFullScreen", "view-fullscreen"},
    {"Everyone", "system-users"},
    {"ExitFullScreen", "view-restore"},
    {"FlowView", "view-continuous"},
    {"Folder", "folder"},
    {"FolderBurnable", "media-optical"},
    {"FolderSmart", "folder-saved-search"},
    {"FollowLinkFreestanding", "go-jump"},
    {"FontPanel", "preferences-desktop-font"},
    {"GoLeft", "go-previous"},
    {"GoRight", "go-next"},
    {"Home", "go-home"},
    {"IChatTheater", "video-display"},
    {"IconView", "view-grid"},
    {"Info", "dialog-information"},
    {"InvalidDataFreestanding", "dialog-error"},
    {"LeftFacingTriangle", "pan-start"},
    {"ListView", "view-list"},
    {"LockLocked", "changes-prevent"},
    {"LockUnlocked", "changes-allow"},
    {"MenuMixedState", "checkbox-mixed"},
    {"MenuOnState", "object-select"},
    {"MobileMe", "folder-remote"},
    {"MultipleDocuments", "edit-copy"},
    {"Network", "network-workgroup"},
    {"PreferencesGeneral", "preferences-system"},
    {"QuickLook", "view-reveal"},
    {"RefreshFreestanding", "view-refresh"},
    {"Refresh", "view-refresh"},
    {"Remove", "list-remove"},
    {"RevealFreestanding", "edit-find"},
    {"RightFacingTriangle", "pan-end"},
    {"Share", "emblem-shared"},
    {"Slideshow", "x-office-presentation"},
    {"StatusAvailable", "user-available"},
    {"StatusNone", "user-offline"},
    {"StatusPartiallyAvailable", "user-away"},
    {"StatusUnavailable", "user-busy"},
    {"StopProgressFreestanding", "process-stop"},
    {"StopProgress", "process-stop"},
    {"TrashEmpty", "user-trash"},
    {"TrashFull", "user-trash-full"},
    {"User", "avatar-default"},
    {"UserAccounts", "system-users"},
    {"UserGroup", "system-users"},
    {"UserGuest", "avatar-default"},
};

constexpr const char* kMissingIcon = "image-missing";
constexpr int kMenuIconSize = 16;

// The theme is asked for the names in order: "Add" tries "list-add", then "list-add-symbolic",
// then "image-missing". The last one keeps an item with an unknown name from losing its picture.
GtkWidget* themed_icon_widget(std::string_view native_name) {
  const std::string name = freedesktop_icon_name(native_name);
  const std::string symbolic = name + "-symbolic";
  // Some themes ship a name only in its symbolic form (Adwaita does for most of these), so
  // that form is asked for before giving up on the name.
  const char* names[] = {name.c_str(), symbolic.c_str(), kMissingIcon};
  // GIO copies the strings, so the local ones may go when this returns. The count must match the
  // array, which has no null at its end.
  GIcon* icon = g_themed_icon_new_from_names(const_cast<char**>(names), 3);
  GtkWidget* image = gtk_image_new_from_gicon(icon, GTK_ICON_SIZE_MENU);
  g_object_unref(icon);
  return image;
}

GtkWidget* image_icon_widget(const MenuIconImage& image, int scale_factor) {
  GdkPixbuf* pixbuf = pixbuf_from_rgba(image);
  if (!pixbuf) return nullptr;
  // Fitted into the square with its proportions kept, at the window's device pixels so it is
  // sharp on a scaled screen.
  const int scale = std::max(scale_factor, 1);
  // The longer side fills the box and the shorter follows in proportion. At scale 2 the box is 32,
  // so a 64x32 image becomes 32x16. A very thin image, say 100x1 at scale 1, would round down to
  // height 0, which cannot be scaled to, so 1 is the least. The product is taken in 64 bits so
  // that a large image cannot overflow it.
  const int box = kMenuIconSize * scale;
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int fitted_width = width >= height ? box : std::max(1, static_cast<int>(std::int64_t{box} * width / height));
  const int fitted_height = height >= width ? box : std::max(1, static_cast<int>(std::int64_t{box} * height / width));
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, fitted_width, fitted_height, GDK_INTERP_BILINEAR);
  g_object_unref(pixbuf);
  if (!scaled) return nullptr;
  // The surface carries the scale, so 32 device pixels at scale 2 take up 16 logical ones. Without
  // it the icon would show at double size.
  cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(scaled, scale, nullptr);
  g_object_unref(scaled);
  GtkWidget* widget = gtk_image_new_from_surface(surface);
  cairo_surface_destroy(surface);
  return widget;
}

}  // namespace

// Matches the exact spelling, case included. The result points to a string literal: it stays valid
// for the whole run and must not be freed.
const char* freedesktop_icon_name(std::string_view native_name) {
  for (const IconName& name : kIconNames)
    if (name.native == native_name) return name.freedesktop;
  return kMissingIcon;
}

// An image without a pixel buffer yields null here; the overload called below gets the pixels with
// their width and height.
GdkPixbuf* pixbuf_from_rgba(const MenuIconImage& image) {
  if (!image.rgba) return nullptr;
  return pixbuf_from_rgba(*image.rgba, image.width, image.height);
}

// A string is taken as an icon name, the other alternative as pixels. Only the pixel path can
// return null, so callers must check before adding the widget.
GtkWidget* menu_icon_widget(const MenuIcon& icon, int scale_factor) {
  if (const auto* name = std::get_if<std::string>(&icon)) return themed_icon_widget(*name);
  return image_icon_widget(std::get<MenuIconImage>(icon), scale_factor);
}

}  // namespace orlith::gtk
