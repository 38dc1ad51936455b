/*
 * Owns a GTK top-level window whose vertical box holds the menu bar above the content, and passes
 * what happens to it on to a `WindowEventSink`. `create` builds the widgets, applies the
 * attributes and connects the signals before it shows anything; from then on the static handlers
 * get the object back from their data pointer and call the sink. GTK works in logical pixels, so
 * positions and sizes are multiplied by the integer scale factor before they are reported. The
 * widget can die before the object: `on_destroy` then clears the pointers, and the queries and
 * commands that use the widgets test them first.
 */
#include "platform/gtk/gtk_native_window.hpp"

#include <cmath>
#include <limits>

#include "platform/gtk/gdk_monitors.hpp"
#include "platform/gtk/gtk_theme.hpp"
#include "platform/gtk/rgba_pixbuf.hpp"

namespace orlith::gtk {
namespace {

// Saturates at the ends of the 32-bit range, because casting a double beyond it is undefined:
// 1.5e9 at scale 2 gives 2147483647. In range it rounds to the nearest pixel, so 100.4 at scale 2
// gives 201.
std::int32_t to_physical(double logical, int scale) {
  const double value = std::round(logical * scale);
  if (value >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Negative sizes become 0 before the cast; -1 would otherwise wrap to 4294967295.
std::uint32_t to_physical_size(double logical, int scale) {
  return logical <= 0 ? 0u : static_cast<std::uint32_t>(to_physical(logical, scale));
}

int to_logical(double value) {
  // Written as a negation so that NaN, which fails every comparison, takes this branch too.
  if (!(value > 0)) return 1;  // GTK wants at least one pixel
  return value >= 1e6 ? 1000000 : static_cast<int>(std::lround(value));
}

GtkNativeWindow* self_of(gpointer data) { return static_cast<GtkNativeWindow*>(data); }

}  // namespace

Result<std::unique_ptr<GtkNativeWindow>> GtkNativeWindow::create(const WindowAttributes& attributes,
                                                                 WindowEventSink& sink) {
  // Owned from the start, so the early return below also frees the object; its destructor copes
  // with the window and group still being null.
  std::unique_ptr<GtkNativeWindow> window(new GtkNativeWindow(sink));
  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!widget) return fail("the window system could not create a window");
  window->m_window = GTK_WINDOW(widget);
  window->m_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(widget), window->m_box);
  // This reference is ours and the window takes its own. Ours is kept until the destructor, so the
  // group outlives a window that is destroyed earlier.
  window->m_accel_group = gtk_accel_group_new();
  gtk_window_add_accel_group(window->m_window, window->m_accel_group);
  window->apply(attributes);
  // Connected before the window is shown, so the first configure, state and focus events already
  // reach the sink.
  window->connect_signals();
  // The box is shown even when the window is not; otherwise a window made visible later would come
  // up empty.
  gtk_widget_show(window->m_box);
  if (attributes.visible) gtk_widget_show(widget);
  return window;
}

GtkNativeWindow::~GtkNativeWindow() {
  // The core keeps a window object until the loop ends; a window still open then goes with it.
  disconnect_signals();
  // The handlers are already gone, so `on_destroy` does not run and the sink hears nothing from an
  // object being deleted. Handlers others connected, such as the one `GtkMenus` uses to drop its
  // entry, still run.
  if (m_window) gtk_widget_destroy(GTK_WIDGET(m_window));
  if (m_accel_group) g_object_unref(m_accel_group);
}

// Needs a live `m_window`, which it does not test. It runs before the window is first shown; GTK
// remembers requests such as maximizing until then.
void GtkNativeWindow::apply(const WindowAttributes& a) {
  gtk_window_set_title(m_window, a.title.c_str());
  if (GdkPixbuf* icon = pixbuf_from_rgba(a.icon.rgba, a.icon.width, a.icon.height)) {
    gtk_window_set_icon(m_window, icon);
    // The window holds its own reference to the icon by now.
    g_object_unref(icon);
  }
  gtk_window_set_default_size(m_window, to_logical(a.width), to_logical(a.height));

  GdkGeometry geometry{};
  int hints = 0;
  // One bound is enough to set the hint, and GTK then reads both fields, so the missing one gets a
  // value that does not restrict: a minimum width of 400 alone gives 400x1. For the maximum below
  // that value is G_MAXSHORT, since the zero left in `geometry` would be taken as a limit.
  if (a.min_width || a.min_height) {
    geometry.min_width = to_logical(a.min_width.value_or(1));
    geometry.min_height = to_logical(a.min_height.value_or(1));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (a.max_width || a.max_height) {
    geometry.max_width = a.max_width ? to_logical(*a.max_width) : G_MAXSHORT;
    geometry.max_height = a.max_height ? to_logical(*a.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(m_window, nullptr, &geometry, GdkWindowHints(hints));

  gtk_window_set_resizable(m_window, a.resizable);
  gtk_window_set_deletable(m_window, a.closable);
  gtk_window_set_decorated(m_window, a.decorations);
  gtk_window_set_keep_above(m_window, a.always_on_top);
  gtk_window_set_keep_below(m_window, a.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(m_window, a.skip_taskbar);
  gtk_window_set_accept_focus(m_window, a.focusable);
  gtk_window_set_focus_on_map(m_window, a.focus && a.focusable);
  if (a.maximized) gtk_window_maximize(m_window);
  if (a.fullscreen) gtk_window_fullscreen(m_window);

  // Centred on the work area of the monitor the window opens on, by its whole outer size;
  // without a frame from a window manager that is the window's own size.
  if (a.center) {
    if (auto monitor = primary_gdk_monitor()) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      const int width = to_logical(a.width), height = to_logical(a.height);
      // A work area of 1920x1040 at (0, 27) puts an 800x600 window at x = 0 + 1120 / 2 = 560 and y
      // = 27 + 440 / 2 = 247. A window larger than the area starts before its edge by half the
      // excess.
      gtk_window_move(m_window, area.x + (area.width - width) / 2,
                      area.y + (area.height - height) / 2);
    }
  } else if (a.x && a.y) {
    // Reached only without centring, and only when both coordinates are given; a single one is
    // ignored.
    gtk_window_move(m_window, to_logical(*a.x), to_logical(*a.y));
  }
}

// `this` is passed as a bare pointer that keeps nothing alive. The settings object is shared and
// outlives the window, so its handlers must be removed explicitly, by `disconnect_signals`.
void GtkNativeWindow::connect_signals() {
  GtkWidget* widget = GTK_WIDGET(m_window);
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(on_scale_notify), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(on_theme_notify), this);
    g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_notify), this);
  }
  // Starting values for the comparisons in the notify handlers, so that a notification without a
  // real change is not reported.
  m_reported_theme = current_system_theme();
  m_reported_scale = gtk_widget_get_scale_factor(widget);
}

// The box holds the content's reference and `m_content` only borrows it: removing the old content
// destroys it unless someone else holds a reference. Content is packed from the end and the menu
// bar from the start, so the bar stays on top whichever is set first.
void GtkNativeWindow::set_content(GtkWidget* content, GtkWidget* page) {
  if (!m_box) return;
  if (m_content) gtk_container_remove(GTK_CONTAINER(m_box), m_content);
  m_content = content;
  m_page = content ? page : nullptr;
  if (content) {
    gtk_box_pack_end(GTK_BOX(m_box), content, TRUE, TRUE, 0);
    gtk_widget_show(content);
  }
}

// Removal drops only the box's reference. `GtkMenus` keeps one of its own, which lets it destroy
// the old bar after the new one is in place.
void GtkNativeWindow::set_menu_bar(GtkWidget* menu_bar) {
  if (!m_box) return;
  if (m_menu_bar) gtk_container_remove(GTK_CONTAINER(m_box), m_menu_bar);
  m_menu_bar = menu_bar;
  if (menu_bar) {
    gtk_box_pack_start(GTK_BOX(m_box), menu_bar, FALSE, FALSE, 0);
    gtk_widget_show_all(menu_bar);
  }
}

// Only asks, just as `on_delete` does; the window stays open until `destroy` is called.
void GtkNativeWindow::request_close() {
  if (m_window) m_sink.on_close_requested();
}

std::string GtkNativeWindow::title() const {
  // GTK returns null for a window without a title, and a `std::string` must not be built from
  // null.
  const char* text = m_window ? gtk_window_get_title(m_window) : nullptr;
  return text ? text : "";
}

double GtkNativeWindow::scale_factor() const {
  return m_window ? gtk_widget_get_scale_factor(GTK_WIDGET(m_window)) : 1.0;
}

PhysicalPosition GtkNativeWindow::inner_position() const {
  // The GDK window exists only once the widget is realized; before that the position is the
  // default one.
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (!gdk) return {};
  int x = 0, y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const int scale = gdk_window_get_scale_factor(gdk);
  return {to_physical(x, scale), to_physical(y, scale)};
}

PhysicalPosition GtkNativeWindow::outer_position() const {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (!gdk) return {};
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  const int scale = gdk_window_get_scale_factor(gdk);
  return {to_physical(frame.x, scale), to_physical(frame.y, scale)};
}

PhysicalSize GtkNativeWindow::inner_size() const {
  if (!m_window) return {};
  int width = 0, height = 0;
  gtk_window_get_size(m_window, &width, &height);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  return {to_physical_size(width, scale), to_physical_size(height, scale)};
}

PhysicalSize GtkNativeWindow::outer_size() const {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  // Without a GDK window there is no frame to measure, so the inner size stands in.
  if (!gdk) return inner_size();
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  const int scale = gdk_window_get_scale_factor(gdk);
  return {to_physical_size(frame.width, scale), to_physical_size(frame.height, scale)};
}

// Reads the state stored by the last window state event, so it follows what the window manager
// did, not what was requested.
bool GtkNativeWindow::is_minimized() const { return (m_state & GDK_WINDOW_STATE_ICONIFIED) != 0; }

bool GtkNativeWindow::is_maximized() const {
  return m_window && gtk_window_is_maximized(m_window);
}

bool GtkNativeWindow::is_visible() const {
  return m_window && gtk_widget_get_visible(GTK_WIDGET(m_window));
}

bool GtkNativeWindow::is_enabled() const {
  return m_window && gtk_widget_get_sensitive(GTK_WIDGET(m_window));
}

bool GtkNativeWindow::is_always_on_top() const { return (m_state & GDK_WINDOW_STATE_ABOVE) != 0; }

std::optional<MonitorInfo> GtkNativeWindow::current_monitor() const {
  GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
  if (!gdk) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk);
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

void GtkNativeWindow::set_maximized(bool maximized) {
  if (!m_window) return;
  if (maximized)
    gtk_window_maximize(m_window);
  else
    gtk_window_unmaximize(m_window);
}

void GtkNativeWindow::hide() {
  if (m_window) gtk_widget_hide(GTK_WIDGET(m_window));
}

// GTK emits "destroy" during this call, so `m_window` is normally null on return and a second call
// does nothing.
void GtkNativeWindow::destroy() {
  // The "destroy" signal reports to the sink; the object itself stays with its owner.
  if (m_window) gtk_widget_destroy(GTK_WIDGET(m_window));
}

gboolean GtkNativeWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  // The shell decides: it destroys the window itself unless a page takes the close over.
  self_of(data)->m_sink.on_close_requested();
  // TRUE stops GTK's default handling, which would destroy the window at once.
  return TRUE;
}

gboolean GtkNativeWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
  GtkNativeWindow* self = self_of(data);
  const PhysicalSize size = self->inner_size();
  const PhysicalPosition position = self->outer_position();
  // Configure events also come for restacking; only real changes are reported.
  if (self->m_reported_size != size) {
    // Stored before the sink is called, so a configure event that arrives during the call is
    // compared with the new size.
    self->m_reported_size = size;
    self->m_sink.on_resized(size);
  }
  // `m_window` is tested again because the sink may have destroyed the window in `on_resized`.
  if (self->m_window && self->m_reported_position != position) {
    self->m_reported_position = position;
    self->m_sink.on_moved(position);
  }
  // FALSE lets GTK's own configure handler run next, which the window's layout depends on.
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data)->m_sink.on_focus_changed(true);
  return FALSE;
}

gboolean GtkNativeWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  self_of(data)->m_sink.on_focus_changed(false);
  return FALSE;
}

gboolean GtkNativeWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  GtkNativeWindow* self = self_of(data);
  // Stored first, so the sink sees the new state if it queries the window from its callback.
  self->m_state = event->new_window_state;
  // The mask tells which bits changed: minimizing a maximized window leaves this one unset, and
  // nothing is reported.
  if (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)
    self->m_sink.on_maximized_changed((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0);
  return FALSE;
}

void GtkNativeWindow::on_scale_notify(GObject*, GParamSpec*, gpointer data) {
  GtkNativeWindow* self = self_of(data);
  if (!self->m_window) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->m_window));
  if (scale == self->m_reported_scale) return;
  self->m_reported_scale = scale;
  // The size goes along because the same logical size now covers other physical pixels: 800x600
  // going from scale 1 to 2 becomes 1600x1200. `m_reported_size` is left alone, so a following
  // configure event reports that size as well.
  self->m_sink.on_scale_changed(scale, self->inner_size());
}

void GtkNativeWindow::on_theme_notify(GObject*, GParamSpec*, gpointer data) {
  GtkNativeWindow* self = self_of(data);
  const SystemTheme theme = current_system_theme();
  // A new theme name need not change the `SystemTheme` value, so only a difference from the last
  // reported one is passed on.
  if (!self->m_window || theme == self->m_reported_theme) return;
  self->m_reported_theme = theme;
  self->m_sink.on_theme_changed(theme);
}

// Finds the handlers by their data pointer, so `m_window` must still be set when this runs.
// Running it again from the destructor after `on_destroy` is harmless: the window is skipped and
// the settings have no match left.
void GtkNativeWindow::disconnect_signals() {
  if (m_window) g_signal_handlers_disconnect_by_data(m_window, this);
  if (GtkSettings* settings = gtk_settings_get_default())
    g_signal_handlers_disconnect_by_data(settings, this);
}

void GtkNativeWindow::on_destroy(GtkWidget*, gpointer data) {
  GtkNativeWindow* self = self_of(data);
  self->disconnect_signals();
  // The child widgets go with the window, so the borrowed pointers to them are cleared too.
  // `m_accel_group` stays, as its reference is released by the destructor.
  self->m_window = nullptr;
  self->m_box = nullptr;
  self->m_menu_bar = nullptr;
  self->m_content = nullptr;
  self->m_page = nullptr;
  // Last: the sink may hand the object on to be released later.
  self->m_sink.on_destroyed();
}

}  // namespace orlith::gtk
