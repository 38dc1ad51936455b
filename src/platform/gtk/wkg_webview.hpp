#pragma once
// One WebKitGTK web view filling a GTK window: the page scripts, the custom schemes, posted
// messages, navigation and load reports, and file drops.
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/gtk_native_window.hpp"
#include "platform/gtk/wkg_scheme_exchange.hpp"
#include "platform/web_engine.hpp"

namespace orlith::gtk {

class WkgWebView final : public WebView {
 public:
  WkgWebView(WebKitWebView* view, GtkNativeWindow& window, WebViewEventSink& sink, bool drag_drop);
  ~WkgWebView() override;

  Result<void> evaluate_script(const std::string& script) override;
  void navigate(const std::string& url) override;
  std::string url() const override;
  PhysicalRect bounds() const override;

  WebKitWebView* view() const { return m_view; }
  // A request on one of the shell's schemes from this view's page.
  void handle_scheme_request(WebKitURISchemeRequest* request);

 private:
  void connect_signals(bool drag_drop);
  void report_drag(DragPhase phase);

  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_data(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data,
                           guint info, guint time, gpointer self);
  static gboolean finish_leave(gpointer self);

  WebKitWebView* m_view;
  GtkNativeWindow& m_window;
  WebKitUserContentManager* m_content_manager;
  WebViewEventSink& m_sink;
  std::shared_ptr<UnansweredRequests> m_unanswered = std::make_shared<UnansweredRequests>();

  // A file drag over the view: its paths arrive asynchronously, once on entry and once on drop.
  struct FileDragState {
    bool active = false;
    bool dropping = false;
    bool paths_known = false;
    std::vector<std::string> paths;
    int x = 0, y = 0;
    guint leave_source = 0;
  } m_drag;
};

}  // namespace orlith::gtk
