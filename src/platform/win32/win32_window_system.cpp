/*
 * Serves the shell's window system calls through Win32. Monitor, theme and dialog calls go
 * straight to helpers, while creating a window runs in a fixed order: OLE, the native window, its
 * drop target, then the creation callback. A step that fails ends the sequence with its error, and
 * a window already made is released on the way out. The OLE flag is the one piece of state that
 * changes, and it decides whether the destructor has anything to undo.
 */
#include "platform/win32/win32_window_system.hpp"

#include <ole2.h>

#include "platform/win32/win32_file_drop.hpp"
#include "platform/win32/win32_monitors.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_task_dialog.hpp"
#include "platform/win32/win32_theme.hpp"

namespace orlith::win32 {

Win32WindowSystem::~Win32WindowSystem() {
  // Balances the one successful OleInitialize, so this must run on the thread that created the
  // windows.
  if (m_ole_initialised) OleUninitialize();
}

Result<void> Win32WindowSystem::initialise_ole() {
  if (m_ole_initialised) return {};
  // The flag is set after success alone, so a failed attempt is repeated for the next window.
  const HRESULT result = OleInitialize(nullptr);
  // S_FALSE: already initialised the same way on this thread, which is as good.
  if (FAILED(result)) return fail("could not initialise OLE on the UI thread: " + hresult_text(result));
  m_ole_initialised = true;
  return {};
}

Result<std::unique_ptr<NativeWindow>> Win32WindowSystem::create_window(const WindowAttributes& attributes,
                                                                       WindowEventSink& sink) {
  if (auto ok = initialise_ole(); !ok) return std::unexpected(ok.error());
  auto window = Win32NativeWindow::create(attributes, sink, m_loop);
  if (!window) return std::unexpected(window.error());
  Win32NativeWindow* native = window->get();
  HWND hwnd = native->hwnd();
  // The raw pointer stays good when the unique_ptr is moved on return, as the window object itself
  // does not move.
  auto accepted = FileDropTarget::register_for(hwnd, [native](const FileDrag& drag) { native->report_file_drag(drag); });
  if (!accepted) return std::unexpected(accepted.error());
  native->add_destroy_observer([hwnd] { RevokeDragDrop(hwnd); });
  if (m_on_created) m_on_created(**window);
  return std::unique_ptr<NativeWindow>(std::move(*window));
}

std::vector<MonitorInfo> Win32WindowSystem::monitors() const { return all_monitors(); }

std::optional<MonitorInfo> Win32WindowSystem::primary_monitor() const { return primary_monitor_info(); }

std::optional<MonitorInfo> Win32WindowSystem::monitor_from_point(PhysicalPosition point) const {
  // A point outside every monitor gives a null handle here, not the nearest monitor.
  return monitor_info(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONULL));
}

CursorPosition Win32WindowSystem::cursor_position() const {
  POINT point{};
  if (!GetCursorPos(&point)) return {};
  return {static_cast<double>(point.x), static_cast<double>(point.y)};
}

SystemTheme Win32WindowSystem::system_theme() const { return current_system_theme(); }

void Win32WindowSystem::show_task_dialog(const TaskDialog& dialog) {
  // The seam has no way to report a dialog that could not be shown; the caller's own failure
  // (start-up ends with its message) follows either way.
  (void)win32::show_task_dialog(nullptr, dialog);
}

}  // namespace orlith::win32
