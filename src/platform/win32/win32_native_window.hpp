#pragma once
// A top-level Win32 window of the shell. It applies the window attributes (class, title, icon,
// logical size scaled by the monitor's DPI, centring in the work area, size limits, styles),
// answers the state queries, and reports what happens to the window to its sink. UI thread.
#include <functional>
#include <optional>

#include "platform/window_system.hpp"
#include "platform/win32/win32_event_loop.hpp"

namespace orlith::win32 {

class Win32NativeWindow final : public NativeWindow {
 public:
  static Result<std::unique_ptr<Win32NativeWindow>> create(const WindowAttributes& attributes,
                                                           WindowEventSink& sink, Win32EventLoop& loop);
  ~Win32NativeWindow() override;
  Win32NativeWindow(const Win32NativeWindow&) = delete;
  Win32NativeWindow& operator=(const Win32NativeWindow&) = delete;

  std::string title() const override;
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override;
  PhysicalSize inner_size() const override;
  PhysicalSize outer_size() const override;
  double scale_factor() const override;
  bool is_minimized() const override;
  bool is_maximized() const override;
  bool is_visible() const override;
  bool is_enabled() const override;
  bool is_always_on_top() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  void set_maximized(bool maximized) override;
  void hide() override;
  void destroy() override;

  // For the backend's menus and web view. Null once the window is destroyed.
  HWND hwnd() const { return m_window; }
  // Asks the window to close as the close button would.
  void request_close();
  // Menu commands (WM_COMMAND from a menu or an accelerator) go here.
  void set_command_handler(std::function<void(UINT command)> handler) { m_on_command = std::move(handler); }
  // Called once when the native window goes, before the sink hears of it.
  void add_destroy_observer(std::function<void()> observer) { m_destroy_observers.push_back(std::move(observer)); }
  // What a web view in the client area follows: the area's size, the window's place on screen,
  // whether the window can be seen (shown, hidden, minimised, restored), and the keyboard focus
  // coming to the window itself (start-up, the user switching back, a restore).
  enum class ClientChange { Size, Position, Visibility, Focus };
  void add_client_observer(std::function<void(ClientChange)> observer) {
    m_client_observers.push_back(std::move(observer));
  }
  // A file drag reaches the shell through here, in client coordinates.
  void report_file_drag(const FileDrag& drag);

 private:
  Win32NativeWindow(WindowEventSink& sink, Win32EventLoop& loop) : m_sink(sink), m_loop(loop) {}
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT handle(UINT message, WPARAM w, LPARAM l);
  void apply_size_limits(MINMAXINFO& info) const;
  void report_size_and_state();
  void report_client_change(ClientChange change);
  void report_focus(bool focused);
  void report_theme();
  void finish_destroy();

  WindowEventSink& m_sink;
  Win32EventLoop& m_loop;
  HWND m_window = nullptr;
  HICON m_icon = nullptr;
  std::optional<double> m_min_width, m_min_height, m_max_width, m_max_height;  // logical
  UINT m_dpi = 96;
  std::optional<PhysicalSize> m_reported_size;
  std::optional<PhysicalPosition> m_reported_position;
  bool m_reported_maximized = false;
  std::optional<bool> m_reported_focus;
  SystemTheme m_reported_theme = SystemTheme::Light;
  std::function<void(UINT)> m_on_command;
  std::vector<std::function<void()>> m_destroy_observers;
  std::vector<std::function<void(ClientChange)>> m_client_observers;
};

}  // namespace orlith::win32
