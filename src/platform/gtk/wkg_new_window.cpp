/*
 * Opens a top-level window for an address a page asked for, with a new web view inside a
 * WkgPageFrame. The view shares the opener's web context and settings, while the window follows
 * the view's title and goes when the page closes itself. Destroying the window destroys the
 * frame's box, and the frame deletes itself with that.
 */
#include "platform/gtk/wkg_new_window.hpp"

#include "platform/gtk/wkg_page_frame.hpp"

namespace orlith::gtk {
namespace {

// A new window's size when its page names none, in logical pixels.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;

GtkWindow* window_of(WebKitWebView* view) {
  // The topmost ancestor need not be a window: for a view outside any window it is another widget,
  // which comes out as null here.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

void follow_title(GObject* object, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(object));
  // An empty title counts as none, so the address stands in until the page names itself.
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : uri ? uri : "");
}

void close_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

bool open_new_window(WebKitWebView* opener, const char* uri) {
  GtkWindow* opener_window = window_of(opener);
  if (!opener_window) return false;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!window) return false;
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  if (GdkPixbuf* icon = gtk_window_get_icon(opener_window)) gtk_window_set_icon(GTK_WINDOW(window), icon);
  gtk_window_set_title(GTK_WINDOW(window), uri);

  // A content manager of its own, empty: none of the shell's scripts, no message handler.
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            webkit_web_view_get_context(opener), "user-content-manager",
                                            content, "settings", webkit_web_view_get_settings(opener),
                                            nullptr));
  // The view holds its own reference from construction on.
  g_object_unref(content);
  WkgPageFrame& frame = WkgPageFrame::wrap(view);
  gtk_container_add(GTK_CONTAINER(window), frame.widget());
  gtk_widget_show(frame.widget());
  // Tied to the window as an object, the handler goes with it and is not called with a destroyed
  // window's pointer.
  g_signal_connect_object(view, "notify::title", G_CALLBACK(follow_title), window, static_cast<GConnectFlags>(0));
  g_signal_connect_object(view, "close", G_CALLBACK(close_window), window, static_cast<GConnectFlags>(0));
  webkit_web_view_load_uri(view, uri);
  gtk_widget_show(window);
  gtk_widget_grab_focus(GTK_WIDGET(view));
  return true;
}

}  // namespace orlith::gtk
