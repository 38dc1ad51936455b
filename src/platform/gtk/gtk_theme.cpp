/*
 * Decides between dark and light from two GTK settings, where either one is enough for dark, and
 * falls back to light when there is no settings object to ask.
 */
#include "platform/gtk/gtk_theme.hpp"

#include <gtk/gtk.h>

#include <string_view>

namespace orlith::gtk {

SystemTheme current_system_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return SystemTheme::Light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // Dark variants are named "<theme>-dark" or "<theme>:dark" by convention.
  const std::string_view name = theme_name ? theme_name : "";
  const bool dark_name = name.ends_with("-dark") || name.ends_with(":dark") ||
                         name.ends_with("-Dark");
  // Freed only after the suffix tests, because the view points into this string.
  g_free(theme_name);
  return prefer_dark || dark_name ? SystemTheme::Dark : SystemTheme::Light;
}

}  // namespace orlith::gtk
