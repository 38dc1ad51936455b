#pragma once
// Turns a menu snapshot into GTK widgets: a menu bar or a menu, with every item's label, state,
// icon, shortcut and submenu. The widgets report activations to a `MenuActions`.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/menu_system.hpp"

namespace orlith::gtk {

// Where activated items report, on the UI thread. It must outlive the widgets built for it.
class MenuActions {
 public:
  // An item of the page's own (plain, check or icon item) with menu id `id`; a check item has
  // been toggled already.
  virtual void item_activated(const std::string& id) = 0;
  // A standard item ("Copy", "Quit"...) chosen in a menu shown in `window`.
  virtual void predefined_activated(GtkWindow* window, const std::string& action,
                                    const std::optional<AboutMetadata>& about) = 0;

 protected:
  ~MenuActions() = default;
};

struct MenuTarget {
  MenuActions& actions;
  GtkWindow* window = nullptr;  // the window the menu is shown in
  // Takes the items' shortcuts. They stay there as long as the items live: destroying the
  // widgets takes them away again.
  GtkAccelGroup* accel_group = nullptr;
  int scale_factor = 1;  // the window's, for sharp item images
};

// Both return a new floating widget with every item shown.
GtkWidget* build_menu_bar(const MenuTree& menu, const MenuTarget& target);
GtkWidget* build_menu(const MenuTree& menu, const MenuTarget& target);

}  // namespace orlith::gtk
