#pragma once
// Windows, monitors, the cursor, the system theme and task dialogs through Win32, on the UI
// thread. OLE is initialised on the UI thread (a single-threaded apartment) when the first
// window is created, as the web engine and drag and drop need it.
#include <functional>

#include "platform/window_system.hpp"
#include "platform/win32/win32_event_loop.hpp"

namespace orlith::win32 {

class Win32NativeWindow;

class Win32WindowSystem final : public WindowSystem {
 public:
  // Told of every window as soon as it exists (the menus show the application menu on it).
  Win32WindowSystem(Win32EventLoop& loop, std::function<void(Win32NativeWindow&)> on_created)
      : m_loop(loop), m_on_created(std::move(on_created)) {}
  ~Win32WindowSystem() override;

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowAttributes& attributes,
                                                      WindowEventSink& sink) override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> monitor_from_point(PhysicalPosition point) const override;
  CursorPosition cursor_position() const override;
  SystemTheme system_theme() const override;
  void show_task_dialog(const TaskDialog& dialog) override;

  bool ole_initialised() const { return m_ole_initialised; }

 private:
  Result<void> initialise_ole();

  Win32EventLoop& m_loop;
  std::function<void(Win32NativeWindow&)> m_on_created;
  bool m_ole_initialised = false;
};

}  // namespace orlith::win32
