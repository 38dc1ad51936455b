#pragma once
// What a browser gives the page around it, for every web view of the shell's (its configured
// windows' and the new windows pages open): a find bar and notices above the page; the browser
// keys (find, print, reload, back and forward, the mouse's back and forward buttons); pages of
// the shell's own for a load that failed and for a renderer that keeps ending; a prompt for
// each permission a site asks for; and new windows for links and scripts that ask for one.
//
// A frame lives as long as its page's widgets: it is made with the web view and ends with it.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/gtk/gtk_page_notices.hpp"
#include "platform/renderer_restarts.hpp"

namespace orlith::gtk {

class WkgPageFrame {
 public:
  // Puts `view` in a new frame. The frame owns itself and goes with its widget.
  static WkgPageFrame& wrap(WebKitWebView* view);
  // The frame of `view`, or null for a view outside every frame.
  static WkgPageFrame* of(WebKitWebView* view);

  // The box holding the find bar, the notices and the page, for the window to hold.
  GtkWidget* widget() const { return m_box; }
  WebKitWebView* view() const { return m_view; }
  PageNotices& notices() { return m_notices; }

  WkgPageFrame(const WkgPageFrame&) = delete;
  WkgPageFrame& operator=(const WkgPageFrame&) = delete;

 private:
  explicit WkgPageFrame(WebKitWebView* view);
  ~WkgPageFrame();
  void build_find_bar();
  void show_find_bar();
  void find(bool backwards);
  void print();
  bool browser_key(const GdkEventKey& key);
  bool history_key(const GdkEventKey& key);
  void reload(bool bypass_cache);
  void show_own_page(const std::string& page, const char* for_uri);
  // Loads `uri` again by itself after a pause, and at once when the network comes back.
  void retry_later(const std::string& uri);
  void stop_retrying();
  void retry_now();

  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_view_key(GtkWidget*, GdkEventKey* event, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static gboolean on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_find_changed(GtkSearchEntry*, gpointer self);
  static void on_find_activate(GtkEntry*, gpointer self);
  static void on_find_mode(GObject*, GParamSpec*, gpointer self);
  static void on_counted(WebKitFindController*, guint count, gpointer self);
  static void on_not_found(WebKitFindController*, gpointer self);
  static void on_box_destroyed(GtkWidget*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_network_changed(GNetworkMonitor*, gboolean available, gpointer self);
  static gboolean on_retry_due(gpointer self);

  WebKitWebView* m_view;
  GtkWidget* m_box = nullptr;
  GtkWidget* m_notice_area = nullptr;
  GtkWidget* m_find_bar = nullptr;
  GtkWidget* m_find_entry = nullptr;
  GtkWidget* m_find_result = nullptr;
  PageNotices m_notices;
  RendererRestarts m_restarts;
  std::shared_ptr<PageNotice> m_reloaded_note;
  // The address the shell's own page stands in for, while it is tried again by itself.
  std::string m_retry_uri;
  unsigned m_retry_attempt = 0;
  guint m_retry_source = 0;
  gulong m_network_handler = 0;
  // The next document to commit is the shell's own page, not the address it stands in for.
  bool m_own_page_loading = false;
  // While the shell's own page shows: the address it stands in for, which reloading loads.
  std::string m_own_page_for;
};

}  // namespace orlith::gtk
