#pragma once
// Windows, monitors, the pointer and dialogs through GTK and GDK, on the UI thread.
#include <functional>

#include "platform/window_system.hpp"

namespace orlith::gtk {

class GtkNativeWindow;

class GtkWindowSystem final : public WindowSystem {
 public:
  // Told of every window as soon as it exists (the menus show the application menu on it).
  explicit GtkWindowSystem(std::function<void(GtkNativeWindow&)> on_created)
      : m_on_created(std::move(on_created)) {}

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowAttributes& attributes,
                                                      WindowEventSink& sink) override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> monitor_from_point(PhysicalPosition point) const override;
  CursorPosition cursor_position() const override;
  SystemTheme system_theme() const override;
  void show_task_dialog(const TaskDialog& dialog) override;

 private:
  std::function<void(GtkNativeWindow&)> m_on_created;
};

}  // namespace orlith::gtk
