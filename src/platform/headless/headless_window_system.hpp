#pragma once
// Windows as the simulated Windows machine shows them: logical sizes scaled by the monitor's
// scale factor, a frame around the client area, work areas, focus and window state.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/headless/machine_description.hpp"
#include "platform/headless/observer.hpp"
#include "platform/window_system.hpp"

namespace orlith::headless {

class HeadlessWindowSystem;

class HeadlessWindow final : public NativeWindow {
 public:
  HeadlessWindow(HeadlessWindowSystem& system, const WindowAttributes& attributes,
                 WindowEventSink& sink);
  ~HeadlessWindow() override;

  std::string title() const override { return m_title; }
  PhysicalPosition inner_position() const override;
  PhysicalPosition outer_position() const override { return m_outer_position; }
  PhysicalSize inner_size() const override { return m_inner_size; }
  PhysicalSize outer_size() const override;
  double scale_factor() const override { return m_scale_factor; }
  bool is_minimized() const override { return m_minimized; }
  bool is_maximized() const override { return m_maximized; }
  bool is_visible() const override { return m_visible && !m_destroyed; }
  bool is_enabled() const override { return true; }
  bool is_always_on_top() const override { return m_attributes.always_on_top; }
  std::optional<MonitorInfo> current_monitor() const override;
  void set_maximized(bool maximized) override;
  void hide() override;
  void destroy() override;

  const std::string& label() const { return m_label; }
  bool destroyed() const { return m_destroyed; }

  // What a person does to the window; each ends in the sink's report.
  void user_close() { m_sink.on_close_requested(); }
  void user_resize(PhysicalSize inner);
  void user_move(PhysicalPosition outer);
  void user_focus(bool focused);
  void user_minimize();
  void user_maximize(bool maximized);
  // Un-minimises a minimised window, else restores a maximised one.
  void user_restore();
  void user_scale(double scale_factor, PhysicalSize inner);
  void user_theme(SystemTheme theme) { m_sink.on_theme_changed(theme); }
  void user_drag(const FileDrag& drag) { m_sink.on_file_drag(drag); }

  Json describe() const;

 private:
  // Frame thickness around the client area: left/right/bottom border and the top (caption).
  std::int32_t border() const;
  std::int32_t caption() const;
  void report_state() const;
  PhysicalSize clamp(PhysicalSize inner) const;

  HeadlessWindowSystem& m_system;
  WindowEventSink& m_sink;
  std::string m_label;
  std::string m_title;
  std::string m_class_name;
  WindowAttributes m_attributes;
  double m_scale_factor = 1.0;
  PhysicalPosition m_outer_position;
  PhysicalSize m_inner_size;
  std::optional<PhysicalSize> m_min_inner, m_max_inner;
  bool m_visible = true;
  bool m_focused = false;
  bool m_minimized = false;
  bool m_maximized = false;
  bool m_destroyed = false;
  // Geometry to go back to when a maximised window is restored.
  PhysicalPosition m_restore_position;
  PhysicalSize m_restore_size;
};

class HeadlessWindowSystem final : public WindowSystem {
 public:
  HeadlessWindowSystem(const MachineDescription& machine, Observer observer);

  Result<std::unique_ptr<NativeWindow>> create_window(const WindowAttributes& attributes,
                                                      WindowEventSink& sink) override;
  std::vector<MonitorInfo> monitors() const override { return m_machine.monitors; }
  std::optional<MonitorInfo> primary_monitor() const override;
  std::optional<MonitorInfo> monitor_from_point(PhysicalPosition point) const override;
  CursorPosition cursor_position() const override;
  SystemTheme system_theme() const override;
  void show_task_dialog(const TaskDialog& dialog) override;

  void set_cursor(CursorPosition cursor);
  void set_theme(SystemTheme theme);
  // The live window with that label, or null.
  HeadlessWindow* find_window(std::string_view label) const;
  std::vector<HeadlessWindow*> live_windows() const;

  const Observer& observer() const { return m_observer; }
  const MachineDescription& machine() const { return m_machine; }
  // The monitor sharing the most area with `rect`, else the nearest.
  MonitorInfo monitor_for_rect(const PhysicalRect& rect) const;

 private:
  friend class HeadlessWindow;
  const MachineDescription& m_machine;
  Observer m_observer;
  mutable std::mutex m_mutex;  // cursor and theme: read from workers through the core
  CursorPosition m_cursor;
  bool m_dark_theme;
  std::map<std::string, HeadlessWindow*, std::less<>> m_windows;
};

Json position_json(PhysicalPosition p);
Json size_json(PhysicalSize s);

}  // namespace orlith::headless
