/*
 * Takes the reports of the window system and the web view for one window and passes them on to the
 * hooks, which are held by reference and must outlive it. Focus, maximize and scale reports also
 * update the state record under its mutex, and readers get a copy taken under the same mutex. The
 * native window and the web view are attached after construction, because creating either one
 * needs this object as its event sink.
 */
#include "window/shell_window.hpp"

namespace orlith {

ShellWindow::ShellWindow(std::string label, const WindowHooks& hooks,
                         const WebViewHooks& webview_hooks)
    : m_label(std::move(label)), m_hooks(hooks), m_webview_hooks(webview_hooks) {}

ShellWindow::~ShellWindow() = default;

void ShellWindow::attach_native(std::unique_ptr<NativeWindow> native,
                                const WindowStateRecord& initial) {
  m_native = std::move(native);
  std::lock_guard lock(m_state_mutex);
  m_state = initial;
}

void ShellWindow::attach_webview(std::string label, std::unique_ptr<WebView> webview,
                                 std::string origin) {
  m_webview_label = std::move(label);
  m_webview = std::move(webview);
  m_origin = std::move(origin);
}

WindowStateRecord ShellWindow::state() const {
  std::lock_guard lock(m_state_mutex);
  return m_state;
}

// Does nothing before attach_native or once on_destroyed has run. The flag is set by that report
// and not here.
void ShellWindow::destroy() {
  if (m_native && !m_destroyed) m_native->destroy();
}

void ShellWindow::emit(const WindowEvent& event) {
  if (m_hooks.on_event) m_hooks.on_event(*this, event);
}

void ShellWindow::on_close_requested() {
  // The page's listener is looked up before the event goes out, so a listener that the event
  // itself removes still keeps this close from happening.
  const bool handled = m_hooks.close_is_handled_by_page && m_hooks.close_is_handled_by_page(*this);
  emit({.kind = WindowEvent::Kind::CloseRequested});
  // An unset hook counts as not handled, so the window then closes.
  if (!handled) destroy();
}

void ShellWindow::on_resized(PhysicalSize inner_size) {
  emit({.kind = WindowEvent::Kind::Resized, .size = inner_size});
}

void ShellWindow::on_moved(PhysicalPosition outer_position) {
  emit({.kind = WindowEvent::Kind::Moved, .position = outer_position});
}

void ShellWindow::on_focus_changed(bool focused) {
  {
    // The block releases the lock before emit: a handler that calls state() on this thread would
    // otherwise lock the same non-recursive mutex twice.
    std::lock_guard lock(m_state_mutex);
    m_state.focused = focused;
  }
  emit({.kind = focused ? WindowEvent::Kind::Focused : WindowEvent::Kind::Blurred});
}

// Only the record changes; WindowEvent has no kind for maximizing, so nothing is emitted.
void ShellWindow::on_maximized_changed(bool maximized) {
  std::lock_guard lock(m_state_mutex);
  m_state.maximized = maximized;
}

void ShellWindow::on_scale_changed(double scale_factor, PhysicalSize inner_size) {
  {
    std::lock_guard lock(m_state_mutex);
    m_state.scale_factor = scale_factor;
  }
  emit({.kind = WindowEvent::Kind::ScaleChanged, .size = inner_size, .scale_factor = scale_factor});
}

void ShellWindow::on_theme_changed(SystemTheme theme) {
  emit({.kind = WindowEvent::Kind::ThemeChanged, .theme = theme});
}

void ShellWindow::on_file_drag(const FileDrag& drag) {
  emit({.kind = WindowEvent::Kind::FileDrag, .drag = drag});
}

void ShellWindow::on_destroyed() {
  // Set first, so handlers see destroyed() as true and a destroy() call from them does nothing.
  // The on_destroyed hook runs last because the manager's version unregisters the window, after
  // which its events are no longer passed on.
  m_destroyed = true;
  emit({.kind = WindowEvent::Kind::Destroyed});
  if (m_hooks.on_destroyed) m_hooks.on_destroyed(*this);
}

void ShellWindow::on_scheme_request(const std::string& scheme, HttpRequest request,
                                    std::shared_ptr<SchemeResponder> responder) {
  if (m_webview_hooks.on_scheme_request)
    m_webview_hooks.on_scheme_request(*this, scheme, std::move(request), std::move(responder));
  else
    responder->drop();
}

void ShellWindow::on_web_message(std::string_view text, const std::string& page_url) {
  if (m_webview_hooks.on_web_message) m_webview_hooks.on_web_message(*this, text, page_url);
}

bool ShellWindow::on_navigation_starting(const std::string& url) {
  // Without a hook, navigation is allowed.
  return !m_webview_hooks.allow_navigation || m_webview_hooks.allow_navigation(*this, url);
}

void ShellWindow::on_document_started(const std::string&) {
  // Counted before the hook runs, so page() already names the new document there. A PageRef taken
  // earlier stops matching from here on.
  ++m_document;
  if (m_webview_hooks.on_document_started) m_webview_hooks.on_document_started(*this);
}

void ShellWindow::on_page_load(const std::string& url) {
  if (m_webview_hooks.on_page_load) m_webview_hooks.on_page_load(*this, url);
}

}  // namespace orlith
