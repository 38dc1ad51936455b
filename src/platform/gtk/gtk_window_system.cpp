/*
 * Serves the shell's window-system calls on top of GTK and GDK. Monitor and theme queries are
 * passed to helpers, while the pointer position is first converted from logical to physical
 * pixels. A new window is announced to the stored callback before the caller receives it. Task
 * dialogs block until they are answered.
 */
#include "platform/gtk/gtk_window_system.hpp"

#include <gtk/gtk.h>

#include "platform/gtk/gdk_monitors.hpp"
#include "platform/gtk/gtk_native_window.hpp"
#include "platform/gtk/gtk_theme.hpp"

namespace orlith::gtk {

Result<std::unique_ptr<NativeWindow>> GtkWindowSystem::create_window(
    const WindowAttributes& attributes, WindowEventSink& sink) {
  auto window = GtkNativeWindow::create(attributes, sink);
  if (!window) return std::unexpected(window.error());
  // Runs only for a window that was really created, and while this function still owns it, so the
  // callback gets a reference and must not take it over.
  if (m_on_created) m_on_created(**window);
  return std::unique_ptr<NativeWindow>(std::move(*window));
}

std::vector<MonitorInfo> GtkWindowSystem::monitors() const { return all_monitors(); }

std::optional<MonitorInfo> GtkWindowSystem::primary_monitor() const {
  GdkMonitor* monitor = primary_gdk_monitor();
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

std::optional<MonitorInfo> GtkWindowSystem::monitor_from_point(PhysicalPosition point) const {
  return monitor_at(point);
}

CursorPosition GtkWindowSystem::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  // A missing display, seat or pointer each ends up here as null, giving a default position.
  if (!pointer) return {};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GDK reports logical pixels; the monitor under the pointer says how many physical ones.
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // With a scale of 2, a pointer at (300, 200) is returned as (600, 400).
  const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {static_cast<double>(x) * scale, static_cast<double>(y) * scale};
}

SystemTheme GtkWindowSystem::system_theme() const { return current_system_theme(); }

void GtkWindowSystem::show_task_dialog(const TaskDialog& dialog) {
  // The first paragraph is the main text and the others, then the links, form the smaller text.
  // Paragraphs A and B with link L give "A" above "B", a blank line and L. The "%s" formats keep a
  // percent sign in the text from being read as a directive.
  const std::string first = dialog.paragraphs.empty() ? dialog.title : dialog.paragraphs.front();
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL,
                                          dialog.icon == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_NONE, "%s", first.c_str());
  gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
  std::string rest;
  for (std::size_t i = 1; i < dialog.paragraphs.size(); ++i) rest += dialog.paragraphs[i] + "\n\n";
  for (const auto& link : dialog.links) rest += link + "\n";
  if (!rest.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", rest.c_str());
  int response = 0;
  for (const auto& button : dialog.buttons)
    gtk_dialog_add_button(GTK_DIALOG(box), button.c_str(), response++);
  if (dialog.buttons.empty()) gtk_dialog_add_button(GTK_DIALOG(box), "OK", 0);
  // Runs a nested main loop, so other events are still handled while it waits. The response is not
  // passed on.
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace orlith::gtk
