#include "platform/win32/win32_native_window.hpp"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/win32/rgba_bitmap.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_monitors.hpp"
#include "platform/win32/win32_theme.hpp"

namespace orlith::win32 {
namespace {

// Scales and rounds to whole pixels: 800 at 144 DPI gives 1200. The limits keep the cast defined,
// since converting a double outside the range of LONG is undefined behaviour.
LONG to_physical(double logical, UINT dpi) {
  const double value = std::round(logical * dpi / 96.0);
  // Written as a negation so that NaN, which fails every comparison, is caught here and never
  // reaches the cast.
  if (!(value > -1e9)) return -1000000000;
  if (value > 1e9) return 1000000000;
  return static_cast<LONG>(value);
}

// Clamps at zero because the fields are unsigned: a width of -1 would otherwise become about four
// billion.
PhysicalSize size_of(const RECT& r) {
  return {static_cast<std::uint32_t>(std::max<LONG>(r.right - r.left, 0)),
          static_cast<std::uint32_t>(std::max<LONG>(r.bottom - r.top, 0))};
}

struct Styles {
  DWORD style = 0;
  DWORD ex_style = 0;
};

// Maps the attributes to window styles. The caption buttons need decorations, and the maximise box
// needs a resizable window as well; an undecorated resizable window is WS_POPUP with
// WS_THICKFRAME.
Styles styles_of(const WindowAttributes& a) {
  Styles s;
  s.style = a.decorations ? (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU) : WS_POPUP;
  if (a.resizable) s.style |= WS_THICKFRAME;
  if (a.decorations && a.maximizable && a.resizable) s.style |= WS_MAXIMIZEBOX;
  if (a.decorations && a.minimizable) s.style |= WS_MINIMIZEBOX;
  s.style |= WS_CLIPCHILDREN;
  s.ex_style = WS_EX_APPWINDOW;
  if (a.always_on_top) s.ex_style |= WS_EX_TOPMOST;
  // WS_EX_APPWINDOW has to be removed, not just joined by the tool window style, because it forces
  // a taskbar button.
  if (a.skip_taskbar) s.ex_style = (s.ex_style & ~DWORD{WS_EX_APPWINDOW}) | WS_EX_TOOLWINDOW;
  if (!a.focusable) s.ex_style |= WS_EX_NOACTIVATE;
  return s;
}

// The outer rectangle for a client area of `client` at `dpi`.
SIZE outer_for_client(SIZE client, DWORD style, DWORD ex_style, bool menu, UINT dpi) {
  using AdjustForDpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static const auto adjust_for_dpi = system_function_as<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
  // The client area starts at 0,0 and the adjustment pushes the edges outwards, so left and top
  // usually turn negative. With 8 pixels of frame on each side, a 1200 wide client becomes -8 to
  // 1208, and the difference gives 1216.
  RECT rect{0, 0, client.cx, client.cy};
  // Without the per-DPI function, or when it fails, the frame is measured without regard to `dpi`.
  if (!(adjust_for_dpi && adjust_for_dpi(&rect, style, menu, ex_style, dpi)))
    AdjustWindowRectEx(&rect, style, menu, ex_style);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Registers each class name once per process and remembers it, so further windows of the same
// class skip the system call. The set has no lock and relies on the calls coming from one thread.
Result<void> register_class(const std::wstring& name, WNDPROC procedure) {
  static std::set<std::wstring> registered;
  if (registered.contains(name)) return {};
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  // No icon of the class's own: each window gets the default window icon when it is created.
  window_class.lpszClassName = name.c_str();
  // A class that already exists under this name counts as success and is used as it stands.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return fail("could not register the window class: " + system_error_text(GetLastError()));
  registered.insert(name);
  return {};
}

}  // namespace

Result<std::unique_ptr<Win32NativeWindow>> Win32NativeWindow::create(const WindowAttributes& a,
                                                                     WindowEventSink& sink,
                                                                     Win32EventLoop& loop) {
  const std::wstring class_name = to_wide(a.class_name);
  if (auto ok = register_class(class_name, &Win32NativeWindow::window_procedure); !ok)
    return std::unexpected(ok.error());
  // The constructor is private, so std::make_unique cannot reach it. The object must be on the
  // heap and stay put, because the window keeps its raw address.
  std::unique_ptr<Win32NativeWindow> window(new Win32NativeWindow(sink, loop));
  window->m_min_width = a.min_width;
  window->m_min_height = a.min_height;
  window->m_max_width = a.max_width;
  window->m_max_height = a.max_height;

  // The window opens on the primary monitor unless it is placed; its DPI scales every size.
  HMONITOR monitor = primary_monitor_handle();
  const UINT start_dpi = monitor_dpi(monitor);
  // Centring wins over a given position, and a position counts only when both coordinates are
  // present.
  if (!a.center && a.x && a.y)
    monitor = MonitorFromPoint(POINT{to_physical(*a.x, start_dpi), to_physical(*a.y, start_dpi)},
                               MONITOR_DEFAULTTOPRIMARY);
  const UINT dpi = monitor_dpi(monitor);
  window->m_dpi = dpi;

  const Styles styles = styles_of(a);
  const SIZE client{to_physical(a.width, dpi), to_physical(a.height, dpi)};
  const SIZE outer = outer_for_client(client, styles.style, styles.ex_style, false, dpi);
  int left = CW_USEDEFAULT, top = CW_USEDEFAULT;
  if (a.center) {
    if (const auto info = monitor_info(monitor)) {
      const PhysicalRect& work = info->work_area;
      // Half of the space left over goes on each side: a 1920 wide work area at 0 and a 1216 wide
      // window give a left edge of 352. A window larger than the work area gets a negative offset
      // and sticks out equally on both sides.
      left = work.position.x + (static_cast<LONG>(work.size.width) - outer.cx) / 2;
      top = work.position.y + (static_cast<LONG>(work.size.height) - outer.cy) / 2;
    }
  } else if (a.x && a.y) {
    left = to_physical(*a.x, dpi);
    top = to_physical(*a.y, dpi);
  }

  // Messages arrive before this call returns, and m_window is set from within it by WM_NCCREATE.
  // The last argument is what the window procedure receives as lpCreateParams.
  HWND hwnd = CreateWindowExW(styles.ex_style, class_name.c_str(), to_wide(a.title).c_str(), styles.style,
                              left, top, outer.cx, outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr),
                              window.get());
  if (!hwnd) return fail("the window system could not create a window: " + system_error_text(GetLastError()));

  // The frame was sized for the DPI the window was expected to open at; where the system put it
  // elsewhere, the client area is made right for the DPI it has.
  if (const UINT actual = window_dpi(hwnd); actual != dpi) {
    window->m_dpi = actual;
    const SIZE scaled{to_physical(a.width, actual), to_physical(a.height, actual)};
    const SIZE scaled_outer = outer_for_client(scaled, styles.style, styles.ex_style, false, actual);
    // Only the size changes here; the place the system chose, the stacking order and the
    // activation stay as they are.
    SetWindowPos(hwnd, nullptr, 0, 0, scaled_outer.cx, scaled_outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  window->m_icon = icon_from_rgba(a.icon.rgba, a.icon.width, a.icon.height);
  if (window->m_icon) {
    // The window only borrows the icon for both sizes, so the object keeps ownership and frees it
    // in the destructor.
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->m_icon));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->m_icon));
  }
  // Greys out Close in the system menu, which disables the caption's close button with it.
  // request_close does not pass through that menu and still reaches the sink.
  if (a.decorations && !a.closable)
    EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_DISABLED | MF_GRAYED);

  // Records the starting state before the window is shown, so that showing it at the same size and
  // place reports no resize or move. Opening it maximised does report, since m_reported_maximized
  // starts out false.
  window->m_reported_theme = current_system_theme();
  window->m_reported_size = window->inner_size();
  window->m_reported_position = window->outer_position();
  if (a.visible) {
    int show = a.focus && a.focusable ? SW_SHOW : SW_SHOWNOACTIVATE;
    if (a.maximized) show = SW_SHOWMAXIMIZED;
    ShowWindow(hwnd, show);
    if (a.focus && a.focusable) SetForegroundWindow(hwnd);
  } else if (a.maximized) {
    // Hidden but maximised: the placement says so, and showing the window shows it maximised.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // Reads the current placement first, so that the normal rectangle is kept and only the show
    // state and the flag change.
    GetWindowPlacement(hwnd, &placement);
    placement.showCmd = SW_HIDE;
    placement.flags |= WPF_RESTORETOMAXIMIZED;
    SetWindowPlacement(hwnd, &placement);
  }
  return window;
}

// Covers a window that is still open as well as one already destroyed, where only the icon is left
// to free.
Win32NativeWindow::~Win32NativeWindow() {
  if (m_window) {
    // The core keeps a window object until the loop ends; a window still open then goes with it,
    // and what was attached to it is let go first.
    for (auto& observer : std::exchange(m_destroy_observers, {})) observer();
    // With the user data cleared, the WM_DESTROY sent by the next call goes to the default
    // procedure: finish_destroy does not run and the sink, which may be going away too, is not
    // called.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
  }
  // Comes after the window is gone, because the window uses the icon until then.
  if (m_icon) DestroyIcon(m_icon);
}

std::string Win32NativeWindow::title() const {
  if (!m_window) return {};
  const int length = GetWindowTextLengthW(m_window);
  // One extra character makes room for the terminator that GetWindowTextW writes.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(m_window, text.data(), length + 1);
  // Cuts to what was really copied, which drops the terminator and allows for a length that was
  // only an upper bound.
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return to_utf8(text);
}

// Maps the client area's own origin to the screen; once the window is destroyed the answer is 0,0.
PhysicalPosition Win32NativeWindow::inner_position() const {
  POINT origin{0, 0};
  if (m_window) ClientToScreen(m_window, &origin);
  return {origin.x, origin.y};
}

PhysicalPosition Win32NativeWindow::outer_position() const {
  RECT rect{};
  if (m_window) GetWindowRect(m_window, &rect);
  return {rect.left, rect.top};
}

PhysicalSize Win32NativeWindow::inner_size() const {
  RECT rect{};
  if (m_window) GetClientRect(m_window, &rect);
  return size_of(rect);
}

PhysicalSize Win32NativeWindow::outer_size() const {
  RECT rect{};
  if (m_window) GetWindowRect(m_window, &rect);
  return size_of(rect);
}

// After destruction the last known DPI still gives a usable scale.
double Win32NativeWindow::scale_factor() const { return scale_of_dpi(m_window ? window_dpi(m_window) : m_dpi); }

bool Win32NativeWindow::is_minimized() const { return m_window && IsIconic(m_window); }
bool Win32NativeWindow::is_maximized() const { return m_window && IsZoomed(m_window); }
bool Win32NativeWindow::is_visible() const { return m_window && IsWindowVisible(m_window); }
bool Win32NativeWindow::is_enabled() const { return m_window && IsWindowEnabled(m_window); }

bool Win32NativeWindow::is_always_on_top() const {
  return m_window && (GetWindowLongPtrW(m_window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Picks the nearest monitor, so a window lying wholly off screen still gets an answer.
std::optional<MonitorInfo> Win32NativeWindow::current_monitor() const {
  if (!m_window) return std::nullopt;
  return monitor_info(MonitorFromWindow(m_window, MONITOR_DEFAULTTONEAREST));
}

// Nothing is recorded here: the resulting WM_SIZE leads to report_size_and_state, which tells the
// sink.
void Win32NativeWindow::set_maximized(bool maximized) {
  if (m_window) ShowWindow(m_window, maximized ? SW_MAXIMIZE : SW_RESTORE);
}

void Win32NativeWindow::hide() {
  if (m_window) ShowWindow(m_window, SW_HIDE);
}

void Win32NativeWindow::destroy() {
  // WM_DESTROY reports to the sink; the object itself stays with its owner.
  if (m_window) DestroyWindow(m_window);
}

// Makes the same sink call as WM_CLOSE and destroys nothing itself.
void Win32NativeWindow::request_close() {
  if (m_window) m_sink.on_close_requested();
}

void Win32NativeWindow::report_file_drag(const FileDrag& drag) {
  if (m_window) m_sink.on_file_drag(drag);
}

void Win32NativeWindow::apply_size_limits(MINMAXINFO& info) const {
  if (!m_window) return;
  // The styles and the menu are read afresh each time, because a menu bar set after creation adds
  // to the frame's height.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE));
  const bool menu = GetMenu(m_window) != nullptr;
  // The limits are of the client area in logical pixels; the system wants whole-window sizes.
  const auto outer = [&](std::optional<double> width, std::optional<double> height) {
    return outer_for_client(SIZE{to_physical(width.value_or(0), m_dpi), to_physical(height.value_or(0), m_dpi)},
                            style, ex_style, menu, m_dpi);
  };
  // Zero stands in for a missing dimension only to make the calculation possible; its result is
  // not written, so that axis keeps the system's own limit. A minimum width of 400 at 144 DPI is
  // 600 client pixels, and 616 with 16 pixels of frame.
  if (m_min_width || m_min_height) {
    const SIZE size = outer(m_min_width, m_min_height);
    if (m_min_width) info.ptMinTrackSize.x = size.cx;
    if (m_min_height) info.ptMinTrackSize.y = size.cy;
  }
  if (m_max_width || m_max_height) {
    const SIZE size = outer(m_max_width, m_max_height);
    if (m_max_width) info.ptMaxTrackSize.x = size.cx;
    if (m_max_height) info.ptMaxTrackSize.y = size.cy;
  }
}

// Compares with what was last reported and passes on only differences, the maximised state before
// the size.
void Win32NativeWindow::report_size_and_state() {
  const bool maximized = is_maximized();
  if (maximized != m_reported_maximized) {
    m_reported_maximized = maximized;
    m_sink.on_maximized_changed(maximized);
  }
  // A minimised window keeps its size for the shell.
  if (is_minimized()) return;
  const PhysicalSize size = inner_size();
  if (m_reported_size != size) {
    // Stored before the sink is called, so that a nested WM_SIZE caused by the sink compares with
    // the new size.
    m_reported_size = size;
    m_sink.on_resized(size);
  }
}

void Win32NativeWindow::report_focus(bool focused) {
  if (m_reported_focus == focused) return;
  m_reported_focus = focused;
  m_sink.on_focus_changed(focused);
}

void Win32NativeWindow::report_client_change(ClientChange change) {
  // A copy: an observer may add another (a web view made while the window resizes).
  const auto observers = m_client_observers;
  for (const auto& observer : observers) observer(change);
}

// One change of theme can bring several of the messages that lead here; only the first to see a
// new value reports it.
void Win32NativeWindow::report_theme() {
  const SystemTheme theme = current_system_theme();
  if (theme == m_reported_theme) return;
  m_reported_theme = theme;
  m_sink.on_theme_changed(theme);
}

// Runs from WM_DESTROY. The user data goes first, so that the messages still to come, such as
// WM_NCDESTROY, take the default path. The handle is cleared before the observers run, so hwnd()
// is already null for them.
void Win32NativeWindow::finish_destroy() {
  SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
  m_window = nullptr;
  m_client_observers.clear();
  // The list is emptied before the calls, so each observer runs once and the destructor finds none
  // left.
  for (auto& observer : std::exchange(m_destroy_observers, {})) observer();
  // Last: the sink may hand the object on to be released later.
  m_sink.on_destroyed();
}

LRESULT CALLBACK Win32NativeWindow::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // The first message that carries the creation parameter. Anything before it, such as the early
  // WM_GETMINMAXINFO, finds no object and takes the default path below.
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32NativeWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    self->m_window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32NativeWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  LRESULT result = 0;
  // Stays false if the handler throws, and the system then gets 0 as the answer.
  bool handled = false;
  // No exception may unwind through the system's frames.
  self->m_loop.guarded([&] {
    result = self->handle(message, w, l);
    handled = true;
  });
  return handled ? result : 0;
}

LRESULT Win32NativeWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE:
      // The shell decides: it destroys the window itself unless a page takes the close over.
      m_sink.on_close_requested();
      return 0;
    case WM_GETMINMAXINFO:
      apply_size_limits(*reinterpret_cast<MINMAXINFO*>(l));
      return 0;
    case WM_SIZE:
      report_client_change(ClientChange::Size);
      if (w == SIZE_MINIMIZED || w == SIZE_RESTORED || w == SIZE_MAXIMIZED)
        report_client_change(ClientChange::Visibility);
      report_size_and_state();
      return 0;
    case WM_WINDOWPOSCHANGED:
      if (reinterpret_cast<const WINDOWPOS*>(l)->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW))
        report_client_change(ClientChange::Visibility);
      break;  // the default turns it into WM_SIZE and WM_MOVE
    case WM_MOVE: {
      report_client_change(ClientChange::Position);
      const PhysicalPosition position = outer_position();
      if (m_reported_position != position) {
        m_reported_position = position;
        m_sink.on_moved(position);
      }
      return 0;
    }
    case WM_SETFOCUS:
      report_focus(true);
      // The page is where the user types: the web view in the client area takes the focus on.
      report_client_change(ClientChange::Focus);
      return 0;
    case WM_KILLFOCUS:
      // Focus that moves into a child (the web view's window) stays within the window.
      if (const HWND next = reinterpret_cast<HWND>(w); !next || !IsChild(m_window, next)) report_focus(false);
      return 0;
    case WM_ACTIVATE:
      // With the focus in a child the window hears no WM_KILLFOCUS when the user goes elsewhere.
      if (LOWORD(w) == WA_INACTIVE) report_focus(false);
      break;
    case WM_DPICHANGED: {
      m_dpi = HIWORD(w);
      // The system suggests a rectangle that keeps the window's logical size on the new monitor.
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      if (m_window) m_sink.on_scale_changed(scale_of_dpi(m_dpi), inner_size());
      return 0;
    }
    case WM_SETTINGCHANGE:
    case WM_THEMECHANGED:
    case WM_SYSCOLORCHANGE:
      report_theme();
      break;
    case WM_COMMAND:
      // Menus and accelerators (a control would carry its window in lParam).
      if (l == 0 && m_on_command) {
        m_on_command(LOWORD(w));
        return 0;
      }
      break;
    case WM_DESTROY:
      finish_destroy();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(m_window, message, w, l);
}

}  // namespace orlith::win32
