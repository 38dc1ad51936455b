#pragma once
// The shell's side of one window and its one web view: the native objects, the shell's own
// record of the window's state, and the reports that come back from the window system.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/page_ref.hpp"
#include "platform/platform.hpp"

namespace orlith {

// The state the window queries answer from, kept current by window events.
struct WindowStateRecord {
  bool fullscreen = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  double scale_factor = 1.0;
};

// A window-system report, as the shell passes it on to pages.
struct WindowEvent {
  enum class Kind {
    CloseRequested, Resized, Moved, Focused, Blurred, ScaleChanged, ThemeChanged, FileDrag, Destroyed
  };
  Kind kind;
  PhysicalSize size;
  PhysicalPosition position;
  double scale_factor = 0;
  SystemTheme theme = SystemTheme::Light;
  FileDrag drag;
};

class ShellWindow;

// What the application does with windows' reports. Every member runs on the UI thread.
struct WindowHooks {
  // True when a page's listener takes over the close request (the window stays open).
  std::function<bool(const ShellWindow&)> close_is_handled_by_page;
  std::function<void(const ShellWindow&, const WindowEvent&)> on_event;
  std::function<void(const ShellWindow&)> on_destroyed;
  // The window and its web view exist and are known by label.
  std::function<void(const ShellWindow&)> on_created;
};

// What the application does with the reports of a window's web view, on the UI thread.
struct WebViewHooks {
  std::function<void(ShellWindow&, const std::string& scheme, HttpRequest,
                     std::shared_ptr<SchemeResponder>)>
      on_scheme_request;
  std::function<void(ShellWindow&, std::string_view text, const std::string& page_url)>
      on_web_message;
  std::function<bool(ShellWindow&, const std::string& url)> allow_navigation;
  std::function<void(ShellWindow&, const std::string& url)> on_page_load;
  // A new document has replaced the previous one (the window's document() has moved on).
  std::function<void(ShellWindow&)> on_document_started;
};

class ShellWindow final : public WindowEventSink, public WebViewEventSink {
 public:
  ShellWindow(std::string label, const WindowHooks& hooks, const WebViewHooks& webview_hooks);
  ~ShellWindow() override;

  const std::string& label() const { return m_label; }
  NativeWindow* native() const { return m_native.get(); }
  WebView* webview() const { return m_webview.get(); }
  const std::string& webview_label() const { return m_webview_label; }
  const std::string& origin() const { return m_origin; }
  bool destroyed() const { return m_destroyed; }
  // The number of the document the web view shows: one more with every new document (0 before
  // the first). UI thread.
  std::uint64_t document() const { return m_document; }
  // This web view's current document.
  PageRef page() const { return PageRef{m_webview_label, m_document}; }

  void attach_native(std::unique_ptr<NativeWindow> native, const WindowStateRecord& initial);
  void attach_webview(std::string label, std::unique_ptr<WebView> webview, std::string origin);
  // Ends the window as a person's close would after the check, without asking pages.
  void destroy();

  WindowStateRecord state() const;

  // WindowEventSink
  void on_close_requested() override;
  void on_resized(PhysicalSize inner_size) override;
  void on_moved(PhysicalPosition outer_position) override;
  void on_focus_changed(bool focused) override;
  void on_maximized_changed(bool maximized) override;
  void on_scale_changed(double scale_factor, PhysicalSize inner_size) override;
  void on_theme_changed(SystemTheme theme) override;
  void on_file_drag(const FileDrag& drag) override;
  void on_destroyed() override;

  // WebViewEventSink
  void on_scheme_request(const std::string& scheme, HttpRequest request,
                         std::shared_ptr<SchemeResponder> responder) override;
  void on_web_message(std::string_view text, const std::string& page_url) override;
  bool on_navigation_starting(const std::string& url) override;
  void on_page_load(const std::string& url) override;
  void on_document_started(const std::string& url) override;

 private:
  void emit(const WindowEvent& event);

  std::string m_label;
  const WindowHooks& m_hooks;
  const WebViewHooks& m_webview_hooks;
  std::unique_ptr<NativeWindow> m_native;
  std::string m_webview_label;
  std::unique_ptr<WebView> m_webview;
  std::string m_origin;
  bool m_destroyed = false;
  std::uint64_t m_document = 0;
  mutable std::mutex m_state_mutex;
  WindowStateRecord m_state;
};

}  // namespace orlith
