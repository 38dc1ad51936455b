#include "platform/gtk/gtk_menu_builder.hpp"

#include "platform/gtk/gtk_accelerator.hpp"
#include "platform/gtk/gtk_menu_icon.hpp"
#include "platform/gtk/gtk_predefined_actions.hpp"

namespace orlith::gtk {
namespace {

// What an item's "activate" handler needs; freed with the handler.
struct ItemActivation {
  MenuActions* actions;
  std::string id;
};

struct PredefinedActivation {
  MenuActions* actions;
  GtkWindow* window;
  std::string action;
  std::optional<AboutMetadata> about;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* activation = static_cast<const ItemActivation*>(data);
  activation->actions->item_activated(activation->id);
}

void on_predefined_activate(GtkMenuItem*, gpointer data) {
  const auto* activation = static_cast<const PredefinedActivation*>(data);
  activation->actions->predefined_activated(activation->window, activation->action, activation->about);
}

template <typename T>
void free_activation(gpointer data, GClosure*) {
  delete static_cast<T*>(data);
}

// Runs after the class handler, which is what toggles a check item: the core hears of the
// activation with the new state already shown.
template <typename T>
void connect_activation(GtkWidget* item, void (*handler)(GtkMenuItem*, gpointer), T* data) {
  g_signal_connect_data(item, "activate", G_CALLBACK(handler), data, &free_activation<T>, G_CONNECT_AFTER);
}

std::string label_of(const MenuTree& node) { return mnemonic_label(node.text.value_or("")); }

// An item showing `icon` before its label. The label is an accel label tied to the item so the
// shortcut shows at the item's end, as in a plain item.
GtkWidget* item_with_icon(const MenuTree& node, const MenuIcon& icon, const MenuTarget& target) {
  GtkWidget* item = gtk_menu_item_new();
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  if (GtkWidget* image = menu_icon_widget(icon, target.scale_factor)) gtk_container_add(GTK_CONTAINER(box), image);
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), label_of(node).c_str());
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(item), box);
  return item;
}

GtkWidget* labelled_item(const MenuTree& node, const MenuTarget& target) {
  if (node.icon) return item_with_icon(node, *node.icon, target);
  return gtk_menu_item_new_with_mnemonic(label_of(node).c_str());
}

void add_accelerator(GtkWidget* item, const MenuTree& node, const MenuTarget& target) {
  if (!node.accelerator || !target.accel_group) return;
  // A text GTK has no key for leaves the item without a shortcut, as a bad one does in the core.
  if (const auto accelerator = gtk_accelerator_from_text(*node.accelerator))
    gtk_widget_add_accelerator(item, "activate", target.accel_group, accelerator->key, accelerator->modifiers,
                               GTK_ACCEL_VISIBLE);
}

void append_items(GtkMenuShell* shell, const MenuTree& menu, const MenuTarget& target);

GtkWidget* predefined_item(const MenuTree& node, const MenuTarget& target) {
  const std::string action = node.predefined.value_or("");
  if (action == "Separator") return gtk_separator_menu_item_new();
  GtkWidget* item = labelled_item(node, target);
  const bool works_here = is_linux_action(action);
  gtk_widget_set_sensitive(item, node.enabled && works_here);
  if (works_here)
    connect_activation(item, on_predefined_activate,
                       new PredefinedActivation{&target.actions, target.window, action, node.about});
  return item;
}

GtkWidget* check_item(const MenuTree& node, const MenuTarget& target) {
  GtkWidget* item = gtk_check_menu_item_new_with_mnemonic(label_of(node).c_str());
  // Setting the state emits "activate", so it is set before the handler exists: the page hears
  // only of what the user does.
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), node.checked.value_or(false));
  connect_activation(item, on_item_activate, new ItemActivation{&target.actions, node.id});
  return item;
}

GtkWidget* new_item(const MenuTree& node, const MenuTarget& target) {
  GtkWidget* item = nullptr;
  switch (node.kind) {
    case MenuKind::Predefined:
      return predefined_item(node, target);
    case MenuKind::Menu:
    case MenuKind::Submenu: {
      item = labelled_item(node, target);
      GtkWidget* submenu = gtk_menu_new();
      append_items(GTK_MENU_SHELL(submenu), node, target);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      break;
    }
    case MenuKind::Check:
      item = check_item(node, target);
      break;
    case MenuKind::MenuItem:
    case MenuKind::Icon:
      item = labelled_item(node, target);
      connect_activation(item, on_item_activate, new ItemActivation{&target.actions, node.id});
      break;
  }
  gtk_widget_set_sensitive(item, node.enabled);
  add_accelerator(item, node, target);
  return item;
}

void append_items(GtkMenuShell* shell, const MenuTree& menu, const MenuTarget& target) {
  for (const MenuTree& node : menu.items) {
    GtkWidget* item = new_item(node, target);
    // Shows the item's own parts; a submenu is no child of its item and was shown when built.
    gtk_widget_show_all(item);
    gtk_menu_shell_append(shell, item);
  }
}

}  // namespace

GtkWidget* build_menu_bar(const MenuTree& menu, const MenuTarget& target) {
  GtkWidget* bar = gtk_menu_bar_new();
  append_items(GTK_MENU_SHELL(bar), menu, target);
  gtk_widget_show(bar);
  return bar;
}

GtkWidget* build_menu(const MenuTree& menu, const MenuTarget& target) {
  GtkWidget* shell = gtk_menu_new();
  append_items(GTK_MENU_SHELL(shell), menu, target);
  return shell;
}

}  // namespace orlith::gtk
