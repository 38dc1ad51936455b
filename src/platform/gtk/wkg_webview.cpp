#include "platform/gtk/wkg_webview.hpp"

#include <algorithm>

#include "platform/gtk/wkg_page_frame.hpp"

namespace orlith::gtk {
namespace {

WkgWebView* self_of(gpointer data) { return static_cast<WkgWebView*>(data); }

// Compares the target names the drag source advertises. The list belongs to the context and is not
// freed, but each name is a new string and is.
bool offers_files(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
    const bool uri_list = g_strcmp0(name, "text/uri-list") == 0;
    g_free(name);
    if (uri_list) return true;
  }
  return false;
}

std::vector<std::string> dropped_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris) return paths;
  for (gchar** uri = uris; *uri; ++uri)
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  g_strfreev(uris);
  return paths;
}

}  // namespace

WkgWebView::WkgWebView(WebKitWebView* view, GtkNativeWindow& window, WebViewEventSink& sink,
                       bool drag_drop)
    : m_view(view),
      m_window(window),
      m_content_manager(webkit_web_view_get_user_content_manager(view)),
      m_sink(sink) {
  // Browser keys, notices, the shell's own pages and new windows come with the view's frame.
  window.set_content(WkgPageFrame::wrap(view).widget(), GTK_WIDGET(view));
  connect_signals(drag_drop);
}

// A pending idle callback holds a plain pointer to this object, so it must be removed first. A
// null view means on_destroy has already disconnected the signals; otherwise that is done here, as
// the widget may live on.
WkgWebView::~WkgWebView() {
  if (m_drag.leave_source) g_source_remove(m_drag.leave_source);
  if (m_view) {
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_content_manager, this);
  }
}

void WkgWebView::connect_signals(bool drag_drop) {
  g_signal_connect(m_content_manager, "script-message-received::ipc", G_CALLBACK(on_message), this);
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "destroy", G_CALLBACK(on_destroy), this);
  if (drag_drop) {
    // Ours run before the view's own handlers and take over drags that carry files.
    g_signal_connect(m_view, "drag-motion", G_CALLBACK(on_drag_motion), this);
    g_signal_connect(m_view, "drag-leave", G_CALLBACK(on_drag_leave), this);
    g_signal_connect(m_view, "drag-drop", G_CALLBACK(on_drag_drop), this);
    g_signal_connect(m_view, "drag-data-received", G_CALLBACK(on_drag_data), this);
  }
}

// Success means the script was handed to the engine, not that it ran: no callback is given, so
// neither its value nor an exception comes back. The length is passed explicitly, so the text is
// not measured by its NUL.
Result<void> WkgWebView::evaluate_script(const std::string& script) {
  if (!m_view) return fail("the web view is gone");
  webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

void WkgWebView::navigate(const std::string& url) {
  if (m_view) webkit_web_view_load_uri(m_view, url.c_str());
}

std::string WkgWebView::url() const {
  const char* uri = m_view ? webkit_web_view_get_uri(m_view) : nullptr;
  return uri ? uri : "";
}

// GTK allocates in logical pixels. At scale 2, an allocation at (10, 20) of 300 x 200 becomes (20,
// 40) and 600 x 400. Negative sizes are raised to 0 before the cast, which would otherwise wrap
// them to huge unsigned values.
PhysicalRect WkgWebView::bounds() const {
  if (!m_view) return {};
  GtkAllocation allocation;
  gtk_widget_get_allocation(GTK_WIDGET(m_view), &allocation);
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(m_view));
  return {{allocation.x * scale, allocation.y * scale},
          {static_cast<std::uint32_t>(std::max(0, allocation.width) * scale),
           static_cast<std::uint32_t>(std::max(0, allocation.height) * scale)}};
}

void WkgWebView::handle_scheme_request(WebKitURISchemeRequest* request) {
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  // The responder is shared so that the sink can keep it and answer after this call returns. It
  // holds the unanswered requests only weakly, so a late responder does not keep them open once
  // the view is gone.
  m_sink.on_scheme_request(scheme ? scheme : "", read_scheme_request(request),
                           std::make_shared<WkgSchemeResponder>(request, m_unanswered));
}

void WkgWebView::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  WkgWebView* self = self_of(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The page's `ipc` object only passes strings; anything else did not come from the bridge.
  if (!self->m_view || !value || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  // Handed on in place rather than copied: the sink reads it before returning, and a message can
  // be megabytes long. The text ends at its first NUL, as it always has.
  // The handler cannot tell which frame posted; the view's own URL is the page it answers.
  self->m_sink.on_web_message(text ? std::string_view(text) : std::string_view(), self->url());
  g_free(text);
}

gboolean WkgWebView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
  WkgWebView* self = self_of(data);
  // A link or script that asks for a new window gets one (the frame's), which is no window of
  // the shell's.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // Frames navigate on their own; only the top-level page's navigations are the shell's.
  if (webkit_navigation_action_get_frame_name(action)) return FALSE;
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!self->m_sink.on_navigation_starting(uri ? uri : "")) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// Committed means the new document has begun to arrive and the view's URL is already its own;
// finished comes once loading has ended.
void WkgWebView::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  WkgWebView* self = self_of(data);
  // Navigations within the document report no load events at all.
  if (event == WEBKIT_LOAD_COMMITTED) self->m_sink.on_document_started(self->url());
  if (event == WEBKIT_LOAD_FINISHED) self->m_sink.on_page_load(self->url());
}

void WkgWebView::on_destroy(GtkWidget*, gpointer data) {
  WkgWebView* self = self_of(data);
  // Disconnecting needs the view pointer, so it comes before the pointer is cleared. Only handlers
  // registered with this object as data are removed; the engine's own destroy handler stays
  // connected and still drops its map entry.
  g_signal_handlers_disconnect_by_data(self->m_view, self);
  g_signal_handlers_disconnect_by_data(self->m_content_manager, self);
  self->m_view = nullptr;
  // Calls the page never got an answer to end with it.
  self->m_unanswered.reset();
}

// The drag position is relative to the view and in logical pixels, while the bounds are already
// physical. With the view at (20, 40), scale 2 and the pointer at (15, 5), the reported position
// is (50, 50).
void WkgWebView::report_drag(DragPhase phase) {
  const int scale = m_view ? gtk_widget_get_scale_factor(GTK_WIDGET(m_view)) : 1;
  const PhysicalRect area = bounds();
  m_window.report_file_drag(FileDrag{
      .phase = phase,
      .paths = m_drag.paths,
      .position = {area.position.x + m_drag.x * scale, area.position.y + m_drag.y * scale}});
}

// The first motion of a drag only asks for the paths, and later ones report Over once those are
// known. Motions between the request and its answer update the position without a report, so Over
// never comes before Enter.
gboolean WkgWebView::on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                    guint time, gpointer data) {
  WkgWebView* self = self_of(data);
  if (!offers_files(context)) return FALSE;
  FileDragState& drag = self->m_drag;
  if (drag.leave_source) {
    // GTK leaves and re-enters on its own while the pointer moves; that is still one drag.
    g_source_remove(drag.leave_source);
    drag.leave_source = 0;
  }
  drag.x = x;
  drag.y = y;
  if (!drag.active) {
    drag.active = true;
    drag.paths_known = false;
    // The paths come with the data, which arrives in on_drag_data and reports the entry.
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  } else if (drag.paths_known) {
    self->report_drag(DragPhase::Over);
  }
  // Tells the drag source that a drop here would be taken as a copy. Both this and the TRUE below
  // are needed on each motion for GTK to treat the view as a drop target.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

// Puts the decision off to an idle callback, which runs after the drop signal that may follow at
// once. A new motion or a drop removes the callback; if neither comes, finish_leave ends the drag.
void WkgWebView::on_drag_leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
  WkgWebView* self = self_of(data);
  if (!self->m_drag.active || !offers_files(context)) return;
  // GTK also sends a leave just before a drop; the leave counts only if no drop follows.
  if (!self->m_drag.leave_source) self->m_drag.leave_source = g_idle_add(finish_leave, self);
}

gboolean WkgWebView::finish_leave(gpointer data) {
  WkgWebView* self = self_of(data);
  // Cleared first because the source ends with this call, and its id must not be removed again
  // later.
  self->m_drag.leave_source = 0;
  // A drop in progress still needs its state until the data arrives. Leave is reported only if the
  // paths were known, as no Enter was reported before that.
  if (self->m_drag.active && !self->m_drag.dropping) {
    if (self->m_drag.paths_known) self->report_drag(DragPhase::Leave);
    self->m_drag = FileDragState{};
  }
  return G_SOURCE_REMOVE;
}

gboolean WkgWebView::on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                  guint time, gpointer data) {
  WkgWebView* self = self_of(data);
  if (!offers_files(context)) return FALSE;
  if (self->m_drag.leave_source) {
    g_source_remove(self->m_drag.leave_source);
    self->m_drag.leave_source = 0;
  }
  self->m_drag.active = true;
  self->m_drag.dropping = true;
  self->m_drag.x = x;
  self->m_drag.y = y;
  // The data is requested again even if the paths are known, and its arrival in on_drag_data
  // completes the drop. The dropping flag is set beforehand so that the handler can tell this from
  // the request made on entry.
  gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
  return TRUE;
}

// Receives the paths for both requests. A normal drag gives Enter, some Over and then Drop. If the
// drop comes before the entry's data, Enter and Drop are reported together, so a Drop still
// follows an Enter.
void WkgWebView::on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint,
                              GtkSelectionData* selection, guint, guint time, gpointer data) {
  WkgWebView* self = self_of(data);
  FileDragState& drag = self->m_drag;
  if (!drag.active) return;
  // Keeps the view's own handler from also processing the files. The check above leaves data alone
  // when no file drag is active, so other drops reach WebKit.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  drag.paths = dropped_paths(selection);
  if (drag.dropping) {
    if (!drag.paths_known) self->report_drag(DragPhase::Enter);
    self->report_drag(DragPhase::Drop);
    // TRUE reports success to the source, and FALSE tells it not to delete the original files,
    // since this was a copy.
    gtk_drag_finish(context, TRUE, FALSE, time);
    // Resets the flags and paths only after the reports, which read them, so the next drag starts
    // from nothing.
    drag = FileDragState{};
  } else if (!drag.paths_known) {
    drag.paths_known = true;
    self->report_drag(DragPhase::Enter);
  }
}

}  // namespace orlith::gtk
