#include "platform/gtk/gtk_menus.hpp"

#include <algorithm>
#include <utility>

#include "platform/gtk/gtk_predefined_actions.hpp"

namespace orlith::gtk {
namespace {

GtkMenus* self_of(gpointer data) { return static_cast<GtkMenus*>(data); }

GtkNativeWindow& gtk_window_of(NativeWindow& window) {
  // The GTK window system makes every native window the core holds.
  return static_cast<GtkNativeWindow&>(window);
}

int scale_of(GtkWindow* window) { return window ? gtk_widget_get_scale_factor(GTK_WIDGET(window)) : 1; }

// Where the menu opens, in the coordinates of `gdk_window`, the GDK window `anchor` draws in.
GdkRectangle popup_rect(GtkWidget* anchor, GdkWindow* gdk_window, const std::optional<MenuPosition>& at) {
  GdkRectangle rect{0, 0, 1, 1};
  if (!at) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) gdk_window_get_device_position(gdk_window, pointer, &rect.x, &rect.y, nullptr);
    return rect;
  }
  double x = 0, y = 0;
  if (const auto* logical = std::get_if<LogicalMenuPosition>(&*at)) {
    x = logical->x;
    y = logical->y;
  } else {
    const auto& physical = std::get<PhysicalMenuPosition>(*at);
    const int scale = std::max(gtk_widget_get_scale_factor(anchor), 1);
    x = static_cast<double>(physical.x) / scale;
    y = static_cast<double>(physical.y) / scale;
  }
  // A widget without a GDK window of its own is placed inside its parent's.
  GtkAllocation allocation{};
  if (!gtk_widget_get_has_window(anchor)) gtk_widget_get_allocation(anchor, &allocation);
  const auto clamp_int = [](double value) {
    return static_cast<int>(std::clamp(value, -1e6, 1e6));
  };
  rect.x = allocation.x + clamp_int(x);
  rect.y = allocation.y + clamp_int(y);
  return rect;
}

// The menu grabs the pointer and keyboard of the event that opened it. A menu the page opens
// has no such event, so one is made for the pointer at the place it opens.
GdkEvent* pointer_event(GdkWindow* gdk_window, const GdkRectangle& at) {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return nullptr;
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(gdk_window));
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = at.x;
  event->button.y = at.y;
  event->button.button = GDK_BUTTON_SECONDARY;
  gdk_event_set_device(event, pointer);
  return event;
}

gboolean finish_popup(gpointer menu) {
  gtk_widget_destroy(GTK_WIDGET(menu));
  g_object_unref(menu);
  return G_SOURCE_REMOVE;
}

}  // namespace

GtkMenus::~GtkMenus() {
  for (auto& [gtk_window, entry] : m_windows) {
    g_signal_handler_disconnect(gtk_window, entry.destroy_handler);
    if (entry.bar) {
      entry.window->set_menu_bar(nullptr);
      gtk_widget_destroy(entry.bar.get());
    }
  }
  m_windows.clear();
  for (GtkWidget* menu : std::exchange(m_popups, {})) {
    g_signal_handlers_disconnect_by_data(menu, this);
    finish_popup(menu);
  }
}

void GtkMenus::set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) {
  WindowMenus* entry = track(gtk_window_of(window));
  if (!entry) return;
  entry->own_menu = menu.has_value();
  show_bar(*entry, menu ? menu : m_app_menu);
}

void GtkMenus::set_app_menu(const std::optional<MenuTree>& menu) {
  m_app_menu = menu;
  for (auto& [gtk_window, entry] : m_windows)
    if (!entry.own_menu) show_bar(entry, m_app_menu);
}

void GtkMenus::add_window(GtkNativeWindow& window) {
  WindowMenus* entry = track(window);
  if (entry && !entry->own_menu && m_app_menu) show_bar(*entry, m_app_menu);
}

void GtkMenus::popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) {
  GtkNativeWindow& native = gtk_window_of(window);
  // Seen here too, so its items' standard actions find the window.
  if (!track(native)) return;
  GtkWidget* anchor = native.page() ? native.page() : GTK_WIDGET(native.gtk_window());
  GdkWindow* gdk_window = gtk_widget_get_window(anchor);
  if (!gdk_window) return;  // not on screen yet: there is nowhere to open the menu
  const GdkRectangle rect = popup_rect(anchor, gdk_window, at);

  // A group of the menu's own shows the items' shortcuts without making them keys of the window.
  // The item labels keep using it while the menu is destroyed, so the menu holds it to the end.
  GtkAccelGroup* accel_group = gtk_accel_group_new();
  GtkWidget* shell =
      build_menu(menu, MenuTarget{*this, native.gtk_window(), accel_group, scale_of(native.gtk_window())});
  g_object_set_data_full(G_OBJECT(shell), "orlith-accel-group", accel_group, g_object_unref);
  g_object_ref_sink(shell);
  m_popups.push_back(shell);
  gtk_menu_attach_to_widget(GTK_MENU(shell), anchor, nullptr);
  g_signal_connect(shell, "deactivate", G_CALLBACK(on_popup_deactivate), this);
  GdkEvent* trigger = gtk_get_current_event();
  if (!trigger) trigger = pointer_event(gdk_window, rect);
  gtk_menu_popup_at_rect(GTK_MENU(shell), gdk_window, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         trigger);
  if (trigger) gdk_event_free(trigger);
  // Without a grab (another menu holds the pointer) GTK does not show the menu and no
  // "deactivate" follows.
  if (!gtk_widget_get_visible(shell)) close_popup(shell);
}

void GtkMenus::set_activation_handler(std::function<void(const std::string& id)> handler) {
  m_on_activate = std::move(handler);
}

GtkMenus::WindowMenus* GtkMenus::track(GtkNativeWindow& window) {
  GtkWindow* gtk_window = window.gtk_window();
  if (!gtk_window) return nullptr;
  auto [it, inserted] = m_windows.try_emplace(gtk_window);
  WindowMenus& entry = it->second;
  entry.window = &window;
  if (inserted)
    entry.destroy_handler = g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_window_destroy), this);
  return &entry;
}

void GtkMenus::show_bar(WindowMenus& entry, const std::optional<MenuTree>& menu) {
  GtkWindow* gtk_window = entry.window->gtk_window();
  GObjectRef<GtkWidget> bar;
  if (menu) {
    bar = GObjectRef<GtkWidget>::adopt(GTK_WIDGET(g_object_ref_sink(build_menu_bar(
        *menu, MenuTarget{*this, gtk_window, entry.window->accel_group(), scale_of(gtk_window)}))));
  }
  entry.window->set_menu_bar(bar.get());
  // Destroying the old bar takes its shortcuts out of the window's group; the new bar's are in
  // already, so a shortcut both bars share never stops working.
  GObjectRef<GtkWidget> old = std::exchange(entry.bar, std::move(bar));
  if (old) gtk_widget_destroy(old.get());
}

void GtkMenus::close_popup(GtkWidget* menu) {
  const auto it = std::find(m_popups.begin(), m_popups.end(), menu);
  if (it == m_popups.end()) return;
  m_popups.erase(it);
  g_signal_handlers_disconnect_by_data(menu, this);
  // GTK closes a menu before it activates the chosen item: the menu goes once that is done.
  g_idle_add(finish_popup, menu);
}

void GtkMenus::quit() {
  // Closing a window may destroy it and so change the map: the windows are collected first and
  // each one looked up again before it is asked.
  std::vector<GtkWindow*> windows;
  windows.reserve(m_windows.size());
  for (const auto& [gtk_window, entry] : m_windows) windows.push_back(gtk_window);
  for (GtkWindow* gtk_window : windows)
    if (const auto it = m_windows.find(gtk_window); it != m_windows.end()) it->second.window->request_close();
}

void GtkMenus::item_activated(const std::string& id) {
  // A copy: the handler may replace itself.
  if (auto handler = m_on_activate) handler(id);
}

void GtkMenus::predefined_activated(GtkWindow* window, const std::string& action,
                                    const std::optional<AboutMetadata>& about) {
  if (action == "Quit") return quit();
  // The window may have gone while its context menu was open.
  const auto it = m_windows.find(window);
  if (it != m_windows.end()) run_window_action(*it->second.window, action, about);
}

void GtkMenus::on_window_destroy(GtkWidget* window, gpointer data) {
  // The bar goes with the window; only our reference to it is dropped.
  self_of(data)->m_windows.erase(GTK_WINDOW(window));
}

void GtkMenus::on_popup_deactivate(GtkMenuShell* menu, gpointer data) {
  self_of(data)->close_popup(GTK_WIDGET(menu));
}

}  // namespace orlith::gtk
