/*
 * Wraps a web view in a vertical box, under a find bar and a notice area, and works from signals
 * that carry the frame as their data. A failed load goes from on_load_failed to a page of the
 * shell's own and, for some failures, to a timer and a network watch that load the address again
 * until a real page commits. on_load_changed tells the two kinds of page apart by
 * m_own_page_loading, so a page of the shell's own has to go through show_own_page. The frame
 * lives on the heap and is deleted by its box's destroy signal.
 */
#include "platform/gtk/wkg_page_frame.hpp"

#include <chrono>
#include <string_view>
#include <utility>

#include "platform/gtk/wkg_load_failures.hpp"
#include "platform/gtk/wkg_new_window.hpp"
#include "platform/gtk/wkg_permission_prompts.hpp"
#include "platform/load_failed_page.hpp"
#include "platform/posix/posix_system.hpp"

namespace orlith::gtk {
namespace {

// The view keeps a bare pointer to its frame under this key, with no destroy function, so the
// destructor has to clear it.
constexpr const char* kFrameKey = "orlith-page-frame";

WkgPageFrame* self_of(gpointer data) { return static_cast<WkgPageFrame*>(data); }

}  // namespace

WkgPageFrame& WkgPageFrame::wrap(WebKitWebView* view) {
  return *new WkgPageFrame(view);
}

WkgPageFrame* WkgPageFrame::of(WebKitWebView* view) {
  return view ? static_cast<WkgPageFrame*>(g_object_get_data(G_OBJECT(view), kFrameKey)) : nullptr;
}

// Members are initialised in the order the class declares them, so m_notice_area must stay
// declared before m_notices, which is built on it.
WkgPageFrame::WkgPageFrame(WebKitWebView* view)
    : m_view(view),
      m_box(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      m_notice_area(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)),
      m_notices(m_notice_area, GTK_WIDGET(view)) {
  // Makes m_find_bar, so it has to run before the packing below. The order of packing is the order
  // on screen, and only the page expands to fill the space left.
  build_find_bar();
  gtk_box_pack_start(GTK_BOX(m_box), m_find_bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(m_box), m_notice_area, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(m_box), GTK_WIDGET(view), TRUE, TRUE, 0);
  // The box itself stays hidden here: whoever puts it in a window shows it, as open_new_window
  // does.
  gtk_widget_show(m_notice_area);
  gtk_widget_show(GTK_WIDGET(view));
  g_object_set_data(G_OBJECT(view), kFrameKey, this);

  // Keys reach the box only when the page has not taken them (WebKit hands on what the page
  // leaves alone) and the window's menus have not either: the page and the menus come first.
  g_signal_connect(m_box, "key-press-event", G_CALLBACK(on_key), this);
  // Alt with an arrow key would only scroll the page (which counts as taking the key): going
  // back and forward come before the page, as in a browser.
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_view_key), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(m_box, "destroy", G_CALLBACK(on_box_destroyed), this);
}

WkgPageFrame::~WkgPageFrame() {
  // The timer and the network monitor do not belong to the view and would go on calling with a
  // pointer to a deleted frame.
  stop_retrying();
  if (m_view) {
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_object_set_data(G_OBJECT(m_view), kFrameKey, nullptr);
  }
}

// Handlers connected to destroy run before the box's own cleanup destroys its children, so the
// view still exists when the destructor disconnects from it.
void WkgPageFrame::on_box_destroyed(GtkWidget*, gpointer data) { delete self_of(data); }

// Find in page --------------------------------------------------------------------------------

void WkgPageFrame::build_find_bar() {
  m_find_bar = gtk_search_bar_new();
  m_find_entry = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(m_find_entry), "Find in page");
  gtk_entry_set_width_chars(GTK_ENTRY(m_find_entry), 30);
  m_find_result = gtk_label_new("");
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_box_pack_start(GTK_BOX(row), m_find_entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), m_find_result, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(m_find_bar), row);
  // The entry sits in a row and is not the bar's direct child, so the bar has to be told which
  // entry is its own.
  gtk_search_bar_connect_entry(GTK_SEARCH_BAR(m_find_bar), GTK_ENTRY(m_find_entry));
  gtk_search_bar_set_show_close_button(GTK_SEARCH_BAR(m_find_bar), TRUE);
  gtk_widget_show_all(m_find_bar);

  WebKitFindController* finder = webkit_web_view_get_find_controller(m_view);
  g_signal_connect(m_find_entry, "search-changed", G_CALLBACK(on_find_changed), this);
  g_signal_connect(m_find_entry, "activate", G_CALLBACK(on_find_activate), this);
  g_signal_connect(m_find_bar, "notify::search-mode-enabled", G_CALLBACK(on_find_mode), this);
  g_signal_connect(finder, "counted-matches", G_CALLBACK(on_counted), this);
  g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(on_not_found), this);
}

void WkgPageFrame::show_find_bar() {
  gtk_search_bar_set_search_mode(GTK_SEARCH_BAR(m_find_bar), TRUE);
  gtk_widget_grab_focus(m_find_entry);
  // Typed again, the text the bar still holds is searched for anew.
  gtk_editable_select_region(GTK_EDITABLE(m_find_entry), 0, -1);
  if (*gtk_entry_get_text(GTK_ENTRY(m_find_entry))) find(false);
}

void WkgPageFrame::find(bool backwards) {
  WebKitFindController* finder = webkit_web_view_get_find_controller(m_view);
  const char* text = gtk_entry_get_text(GTK_ENTRY(m_find_entry));
  if (!*text) {
    webkit_find_controller_search_finish(finder);
    gtk_label_set_text(GTK_LABEL(m_find_result), "");
    return;
  }
  // The same text again means a step to the next or previous match; other text starts a new
  // search. Typing "a" and then "ab" starts two searches, and Enter after that steps through the
  // matches of "ab".
  const char* searching = webkit_find_controller_get_search_text(finder);
  if (searching && g_strcmp0(searching, text) == 0) {
    if (backwards) webkit_find_controller_search_previous(finder);
    else webkit_find_controller_search_next(finder);
    return;
  }
  const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
  // The search itself only marks and moves to a match. The number in the label comes from this
  // separate count, which answers later through on_counted; G_MAXUINT puts no lower limit on
  // either.
  webkit_find_controller_count_matches(finder, text, options, G_MAXUINT);
  webkit_find_controller_search(finder, text, options, G_MAXUINT);
}

void WkgPageFrame::on_find_changed(GtkSearchEntry*, gpointer data) { self_of(data)->find(false); }

void WkgPageFrame::on_find_activate(GtkEntry*, gpointer data) {
  // The activate signal carries no key state, so Shift is read from the event being handled. With
  // no such event the search goes forward.
  GdkModifierType state{};
  const bool shift = gtk_get_current_event_state(&state) && (state & GDK_SHIFT_MASK);
  self_of(data)->find(shift);
}

void WkgPageFrame::on_find_mode(GObject*, GParamSpec*, gpointer data) {
  WkgPageFrame* self = self_of(data);
  // The property changes on opening too, which show_find_bar looks after.
  if (gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(self->m_find_bar))) return;
  // Closed: the marks go and the keys go back to the page.
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(self->m_view));
  gtk_label_set_text(GTK_LABEL(self->m_find_result), "");
  gtk_widget_grab_focus(GTK_WIDGET(self->m_view));
}

void WkgPageFrame::on_counted(WebKitFindController*, guint count, gpointer data) {
  const std::string text = count == 1 ? "1 match" : std::to_string(count) + " matches";
  gtk_label_set_text(GTK_LABEL(self_of(data)->m_find_result), text.c_str());
}

void WkgPageFrame::on_not_found(WebKitFindController*, gpointer data) {
  gtk_label_set_text(GTK_LABEL(self_of(data)->m_find_result), "No matches");
}

// Keys and buttons ----------------------------------------------------------------------------

void WkgPageFrame::print() {
  WebKitPrintOperation* operation = webkit_print_operation_new(m_view);
  // With no real window above the view, the dialog gets no parent.
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(m_view));
  webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
  g_object_unref(operation);
}

bool WkgPageFrame::browser_key(const GdkEventKey& key) {
  // The mask drops Caps Lock and Num Lock, and lowering the key undoes what Shift or Caps Lock did
  // to the letter. Ctrl+Shift+G arrives as a capital G, becomes g with exactly Control and Shift,
  // and so finds backwards. The comparisons below are exact: Ctrl+Alt+F matches none of them and
  // stays unhandled.
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  const guint keyval = gdk_keyval_to_lower(key.keyval);
  const bool ctrl = modifiers == GDK_CONTROL_MASK;
  const bool ctrl_shift = modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  const bool none = modifiers == 0;
  const bool shift = modifiers == GDK_SHIFT_MASK;

  if (ctrl && keyval == GDK_KEY_f) return show_find_bar(), true;
  if ((ctrl && keyval == GDK_KEY_g) || (none && keyval == GDK_KEY_F3)) return find(false), true;
  if ((ctrl_shift && keyval == GDK_KEY_g) || (shift && keyval == GDK_KEY_F3)) return find(true), true;
  if (ctrl && keyval == GDK_KEY_p) return print(), true;
  if ((ctrl && keyval == GDK_KEY_r) || (none && keyval == GDK_KEY_F5)) return reload(false), true;
  if ((ctrl_shift && keyval == GDK_KEY_r) || (ctrl && keyval == GDK_KEY_F5)) return reload(true), true;
  return false;
}

bool WkgPageFrame::history_key(const GdkEventKey& key) {
  const guint modifiers = key.state & gtk_accelerator_get_default_mod_mask();
  if (modifiers != GDK_MOD1_MASK) return false;
  if (key.keyval == GDK_KEY_Left || key.keyval == GDK_KEY_KP_Left) {
    // The key counts as taken even with nowhere to go, or Alt+Left on the first page of the
    // history would reach the page after all.
    if (webkit_web_view_can_go_back(m_view)) webkit_web_view_go_back(m_view);
    return true;
  }
  if (key.keyval == GDK_KEY_Right || key.keyval == GDK_KEY_KP_Right) {
    if (webkit_web_view_can_go_forward(m_view)) webkit_web_view_go_forward(m_view);
    return true;
  }
  return false;
}

void WkgPageFrame::reload(bool bypass_cache) {
  // The shell's own page stands in for an address: reloading it is loading that address.
  if (!m_own_page_for.empty()) return webkit_web_view_load_uri(m_view, m_own_page_for.c_str());
  // Reached only while no address is stood in for; loading such an address above takes no account
  // of bypass_cache.
  if (bypass_cache) webkit_web_view_reload_bypass_cache(m_view);
  else webkit_web_view_reload(m_view);
}

gboolean WkgPageFrame::on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  return self_of(data)->browser_key(*event);
}

// Runs before the view's own key handling, so returning true keeps the key from the page.
gboolean WkgPageFrame::on_view_key(GtkWidget*, GdkEventKey* event, gpointer data) {
  return self_of(data)->history_key(*event);
}

// A quick second click sends an extra double-click event besides its two presses. Only plain
// presses count, so two clicks go back two steps and not three.
gboolean WkgPageFrame::on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
  WkgPageFrame* self = self_of(data);
  // The mouse's back and forward buttons (8 and 9 on X).
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  if (event->button == 8) {
    if (webkit_web_view_can_go_back(self->m_view)) webkit_web_view_go_back(self->m_view);
    return TRUE;
  }
  if (event->button == 9) {
    if (webkit_web_view_can_go_forward(self->m_view)) webkit_web_view_go_forward(self->m_view);
    return TRUE;
  }
  return FALSE;
}

// The shell's own pages -----------------------------------------------------------------------

void WkgPageFrame::show_own_page(const std::string& page, const char* for_uri) {
  // Shown at the address it stands in for, so that reloading (F5) loads that address again.
  m_own_page_loading = true;
  // With no address the field is empty, and reload() leaves the work to the engine.
  m_own_page_for = for_uri ? for_uri : "";
  webkit_web_view_load_alternate_html(m_view, page.c_str(), for_uri ? for_uri : "about:blank", nullptr);
}

void WkgPageFrame::retry_later(const std::string& uri) {
  if (m_retry_source) g_source_remove(m_retry_source);
  // Compared before the address is replaced: three failures in a row of one address ask
  // retry_pause for attempts 0, 1 and 2, while another address starts again at 0.
  if (uri != m_retry_uri) m_retry_attempt = 0;
  m_retry_uri = uri;
  const auto pause = retry_pause(m_retry_attempt++);
  m_retry_source = g_timeout_add_seconds(static_cast<guint>(pause.count()), on_retry_due, this);
  // Connected once and kept from one attempt to the next; a handler added at each failure would
  // load the address several times when the network returns.
  if (!m_network_handler)
    m_network_handler = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                         G_CALLBACK(on_network_changed), this);
}

// Also called when nothing is waiting. The ids are zeroed as they are used, so a second call does
// not remove the same source or handler again.
void WkgPageFrame::stop_retrying() {
  if (m_retry_source) g_source_remove(std::exchange(m_retry_source, 0));
  if (m_network_handler) g_signal_handler_disconnect(g_network_monitor_get_default(), std::exchange(m_network_handler, 0));
  m_retry_uri.clear();
  m_retry_attempt = 0;
}

void WkgPageFrame::retry_now() {
  // Drops a timer still waiting when the network came back first, so that it does not load the
  // address a second time. The address and attempt number stay, so another failure carries on the
  // count.
  if (m_retry_source) g_source_remove(std::exchange(m_retry_source, 0));
  if (!m_retry_uri.empty()) webkit_web_view_load_uri(m_view, m_retry_uri.c_str());
}

gboolean WkgPageFrame::on_retry_due(gpointer data) {
  WkgPageFrame* self = self_of(data);
  // Cleared before retry_now, which would otherwise remove the source now running; that one ends
  // by the return value below.
  self->m_retry_source = 0;
  self->retry_now();
  return G_SOURCE_REMOVE;
}

void WkgPageFrame::on_network_changed(GNetworkMonitor*, gboolean available, gpointer data) {
  if (available) self_of(data)->retry_now();
}

void WkgPageFrame::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  WkgPageFrame* self = self_of(data);
  // A failed load sets m_own_page_loading, and the commit of the shell's page uses it up, leaving
  // the retry in place. When a later attempt commits, the flag is false, so the address is
  // forgotten and the retrying ends. The same happens when the user goes to another page
  // meanwhile.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A page of the site's own came: nothing is tried again any more.
  if (std::exchange(self->m_own_page_loading, false)) return;
  self->m_own_page_for.clear();
  self->stop_retrying();
}

gboolean WkgPageFrame::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                      gpointer data) {
  WkgPageFrame* self = self_of(data);
  const auto failure = failure_shown(error);
  // Covers stopped loads: FALSE leaves them to the engine, and a retry already waiting is not
  // touched. Past this line error is not null, since failure_shown gives nothing for null.
  if (!failure || !uri) return FALSE;
  self->show_own_page(load_failed_page(*failure, uri, error->message), uri);
  // A failure that is not retried also ends the retry of an earlier address, which would otherwise
  // load over this page later.
  if (retried_by_itself(*failure)) self->retry_later(uri);
  else self->stop_retrying();
  return TRUE;
}

gboolean WkgPageFrame::on_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags,
                                     gpointer data) {
  if (!uri) return FALSE;
  // Certificate failures are not tried again, and a timer left from an earlier failure must not
  // replace this page.
  self_of(data)->stop_retrying();
  self_of(data)->show_own_page(load_failed_page(LoadFailure::Certificate, uri, ""), uri);
  return TRUE;
}

void WkgPageFrame::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer data) {
  WkgPageFrame* self = self_of(data);
  // Ended on purpose (the view closing): nothing to recover.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* uri = webkit_web_view_get_uri(self->m_view);
  // Copied, because the view's own string may change once another load starts.
  const std::string page_url = uri ? uri : "";
  if (self->m_reloaded_note) self->m_reloaded_note->close();
  // Keeps a page that ends its renderer each time from being reloaded without end. Once refused,
  // the page shown stands in for the address, so F5 still loads it on the user's wish.
  if (!self->m_restarts.may_reload(RendererRestarts::Clock::now())) {
    posix::write_stderr_line(kRendererKeepsEnding);
    self->show_own_page(renderer_stopped_page(page_url), page_url.empty() ? nullptr : page_url.c_str());
    return;
  }
  posix::write_stderr_line(kRendererEnded);
  // Kept so that the next ending can close this note before showing another.
  self->m_reloaded_note = self->m_notices.show(std::string(kRendererReloadedNote), GTK_MESSAGE_WARNING);
  self->reload(false);
}

gboolean WkgPageFrame::on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  return ask_for_permission(self_of(data)->m_notices, view, request);
}

// New windows ---------------------------------------------------------------------------------

namespace {

// The engine would open the page in a view related to this one, and a related view runs the
// opener's page scripts and posts to the opener's message handler: the new page would get the
// bridge, and its calls would pass for this page's. It opens in a view of its own instead, in
// the same profile, so without window.opener (as a link with a target has it) and without a
// handle for the opener. A script on its own, with no click behind it, opens nothing, as in a
// browser.
void open_apart(WebKitWebView* opener, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A request without an address opens nothing either, as the new window has only the address to
  // go by.
  if (webkit_navigation_action_is_user_gesture(action) && uri && *uri) open_new_window(opener, uri);
}

}  // namespace

// A link or form with a target.
gboolean WkgPageFrame::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) {
  // Ordinary navigations and responses keep the engine's own decision.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
  open_apart(view, webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  // Refused whether or not a window opened; otherwise the engine would go on to ask for a view of
  // its own through on_create.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open.
GtkWidget* WkgPageFrame::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  open_apart(view, action);
  // Null tells the engine that no view was made, so the script's window.open returns null even
  // when a window did open.
  return nullptr;
}

}  // namespace orlith::gtk
