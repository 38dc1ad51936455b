#pragma once
// Native menus of the Linux desktop: GTK menu bars inside the windows and GTK context menus.
// Linux has no application-wide menu, so the application's menu is shown as the menu bar of
// every window that has none of its own.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/gtk/gtk_menu_builder.hpp"
#include "platform/gtk/gtk_native_window.hpp"
#include "platform/menu_system.hpp"

namespace orlith::gtk {

class GtkMenus final : public NativeMenus, private MenuActions {
 public:
  GtkMenus() = default;
  GtkMenus(const GtkMenus&) = delete;
  GtkMenus& operator=(const GtkMenus&) = delete;
  // Takes the menu bars it made out of the windows still open and closes open context menus:
  // their items report here.
  ~GtkMenus() override;

  void set_window_menu(NativeWindow& window, const std::optional<MenuTree>& menu) override;
  void set_app_menu(const std::optional<MenuTree>& menu) override;
  void popup(NativeWindow& window, const MenuTree& menu, const std::optional<MenuPosition>& at) override;
  void set_activation_handler(std::function<void(const std::string& id)> handler) override;

  // A window that has just opened: it shows the application's menu until it gets its own.
  // Windows are otherwise met only when a menu is set on them or opened in them.
  void add_window(GtkNativeWindow& window);

 private:
  struct WindowMenus {
    GtkNativeWindow* window = nullptr;
    bool own_menu = false;  // a window menu is set, so the application's menu is not shown
    GObjectRef<GtkWidget> bar;
    gulong destroy_handler = 0;
  };

  // The window's entry, made on first sight; null once the window is destroyed.
  WindowMenus* track(GtkNativeWindow& window);
  // Replaces the window's bar by one built from `menu`, or by none.
  void show_bar(WindowMenus& entry, const std::optional<MenuTree>& menu);
  void close_popup(GtkWidget* menu);
  void quit();

  void item_activated(const std::string& id) override;
  void predefined_activated(GtkWindow* window, const std::string& action,
                            const std::optional<AboutMetadata>& about) override;

  static void on_window_destroy(GtkWidget* window, gpointer self);
  static void on_popup_deactivate(GtkMenuShell* menu, gpointer self);

  std::function<void(const std::string&)> m_on_activate;
  std::optional<MenuTree> m_app_menu;
  std::unordered_map<GtkWindow*, WindowMenus> m_windows;
  // Context menus on screen, each holding a reference of ours until it closes.
  std::vector<GtkWidget*> m_popups;
};

}  // namespace orlith::gtk
