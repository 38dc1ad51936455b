/*
 * Looks a menu action's name up in one table, kActions, and carries it out on a GTK window
 * according to its kind. is_linux_action reads the same table, so a name it accepts is one
 * run_window_action recognises. The rest fills the About dialog from optional metadata, setting a
 * field only when there is a value for it; small helpers shape the version, credits, authors and
 * logo into what GTK expects.
 */
#include "platform/gtk/gtk_predefined_actions.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gtk/gtk_menu_icon.hpp"

namespace orlith::gtk {
namespace {

enum class ActionKind { Editing, Close, Minimize, Maximize, Fullscreen, About, Quit };

struct LinuxAction {
  std::string_view name;
  ActionKind kind;
  const char* editing_command = nullptr;  // editing actions only
};

// Names match exactly, including case. An entry of the Editing kind needs its WebKit command,
// since run_window_action passes it on unchecked.
constexpr LinuxAction kActions[] = {
    {"Copy", ActionKind::Editing, WEBKIT_EDITING_COMMAND_COPY},
    {"Cut", ActionKind::Editing, WEBKIT_EDITING_COMMAND_CUT},
    {"Paste", ActionKind::Editing, WEBKIT_EDITING_COMMAND_PASTE},
    {"SelectAll", ActionKind::Editing, WEBKIT_EDITING_COMMAND_SELECT_ALL},
    {"Undo", ActionKind::Editing, WEBKIT_EDITING_COMMAND_UNDO},
    {"Redo", ActionKind::Editing, WEBKIT_EDITING_COMMAND_REDO},
    {"CloseWindow", ActionKind::Close},
    {"Minimize", ActionKind::Minimize},
    {"Maximize", ActionKind::Maximize},
    {"Fullscreen", ActionKind::Fullscreen},
    {"About", ActionKind::About},
    {"Quit", ActionKind::Quit},
};

// The result points into the static table, so it stays valid and is not to be freed; null means
// the name is not listed.
const LinuxAction* action_named(std::string_view name) {
  for (const LinuxAction& action : kActions)
    if (action.name == name) return &action;
  return nullptr;
}

// The longest side a logo may have, in pixels.
constexpr int kLargestLogo = 128;

// The dialog shows its logo at the pixbuf's own size; a large icon is brought down to a size
// that leaves room for the texts.
GdkPixbuf* logo_of(const MenuIconImage& icon) {
  // The caller owns the pixbuf that logo_of returns and must unref it; null means there is no logo
  // to show.
  GdkPixbuf* pixbuf = pixbuf_from_rgba(icon);
  if (!pixbuf) return nullptr;
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int longest = std::max(width, height);
  if (longest <= kLargestLogo) return pixbuf;
  // Scales both sides by the same ratio: 512 x 256 becomes 128 x 64. A very thin icon of 1000 x 3
  // would get a height of 0, so the result is raised to 1. The 64-bit product keeps side * 128
  // from overflowing an int.
  const auto fit = [longest](int side) {
    return std::max(1, static_cast<int>(std::int64_t{side} * kLargestLogo / longest));
  };
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, fit(width), fit(height), GDK_INTERP_BILINEAR);
  // The scaled pixbuf is a new object, so the full-size one is released here, even if scaling
  // returned null.
  g_object_unref(pixbuf);
  return scaled;
}

// Splits at line feeds, drops a carriage return before each and leaves out empty lines:
// "Design\r\n\nCode" gives "Design" and "Code".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    // Steps past the line feed. For the last line end is text.size(), so start goes beyond it and
    // the loop ends.
    start = end + 1;
  }
  return lines;
}

// A list GTK reads as a null-terminated array; the strings stay owned by `texts`.
std::vector<const char*> c_strings(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  out.reserve(texts.size() + 1);
  for (const std::string& text : texts) out.push_back(text.c_str());
  out.push_back(nullptr);
  return out;
}

// Versions "2.1.0" and "2.1" give "2.1.0 (2.1)"; equal ones are shown once, and a single one
// stands alone. With neither the result is empty, and the dialog's version is not set.
std::string version_text(const AboutMetadata& about) {
  if (about.version && about.short_version && *about.version != *about.short_version)
    return *about.version + " (" + *about.short_version + ")";
  return about.version ? *about.version : about.short_version.value_or("");
}

void toggle_fullscreen(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  // Asks GDK for the present state rather than remembering it, so a change made by the window
  // manager counts too. A window not yet realized has no GdkWindow and is taken as not fullscreen.
  const bool fullscreen = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (fullscreen)
    gtk_window_unfullscreen(window);
  else
    gtk_window_fullscreen(window);
}

// Any response closes the dialog, including the one GTK sends when its title bar's close button is
// used.
void on_about_response(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

}  // namespace

bool is_linux_action(std::string_view action) { return action_named(action) != nullptr; }

void run_window_action(GtkNativeWindow& window, std::string_view name,
                       const std::optional<AboutMetadata>& about) {
  const LinuxAction* action = action_named(name);
  GtkWindow* gtk_window = window.gtk_window();
  // gtk_window() is null once the window is destroyed, so a late menu choice does nothing.
  if (!action || !gtk_window) return;
  switch (action->kind) {
    case ActionKind::Editing:
      // The page's editing commands act on its focused element or selection, as the keys would.
      if (GtkWidget* content = window.page(); content && WEBKIT_IS_WEB_VIEW(content))
        webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(content), action->editing_command);
      return;
    case ActionKind::Close:
      window.request_close();
      return;
    case ActionKind::Minimize:
      gtk_window_iconify(gtk_window);
      return;
    case ActionKind::Maximize:
      window.set_maximized(!window.is_maximized());
      return;
    case ActionKind::Fullscreen:
      toggle_fullscreen(gtk_window);
      return;
    case ActionKind::About:
      show_about_dialog(gtk_window, about.value_or(AboutMetadata{}));
      return;
    // Present so that the switch covers each kind; the table lists it so that is_linux_action
    // accepts the name.
    case ActionKind::Quit:
      return;
  }
}

void show_about_dialog(GtkWindow* parent, const AboutMetadata& about) {
  GtkWidget* widget = gtk_about_dialog_new();
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(widget);
  if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
  if (const std::string version = version_text(about); !version.empty())
    gtk_about_dialog_set_version(dialog, version.c_str());
  if (about.authors && !about.authors->empty()) {
    // GTK copies the list, so the array of pointers need only last for the call.
    const std::vector<const char*> authors = c_strings(*about.authors);
    gtk_about_dialog_set_authors(dialog, const_cast<const char**>(authors.data()));
  }
  if (about.comments) gtk_about_dialog_set_comments(dialog, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.license) {
    gtk_about_dialog_set_license(dialog, about.license->c_str());
    gtk_about_dialog_set_wrap_license(dialog, TRUE);
  }
  if (about.website) {
    gtk_about_dialog_set_website(dialog, about.website->c_str());
    if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
  }
  // Credits come as free text; each line is one entry of a section of their own.
  if (about.credits) {
    const std::vector<std::string> people = lines_of(*about.credits);
    // Credits made up of blank lines alone would otherwise add an empty section.
    if (!people.empty()) {
      std::vector<const char*> entries = c_strings(people);
      gtk_about_dialog_add_credit_section(dialog, "Credits", entries.data());
    }
  }
  if (about.icon) {
    if (GdkPixbuf* logo = logo_of(*about.icon)) {
      // The dialog takes its own reference, so the one from logo_of is given back right after.
      gtk_about_dialog_set_logo(dialog, logo);
      g_object_unref(logo);
    }
  }
  // With a parent the dialog stays above it and is destroyed along with it.
  if (parent) {
    gtk_window_set_transient_for(GTK_WINDOW(widget), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(widget), TRUE);
  }
  // Modal to its window, but the loop goes on: the menu that opened it must return at once.
  gtk_window_set_modal(GTK_WINDOW(widget), TRUE);
  g_signal_connect(widget, "response", G_CALLBACK(on_about_response), nullptr);
  gtk_widget_show(widget);
}

}  // namespace orlith::gtk
