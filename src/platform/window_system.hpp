#pragma once
// Native windows, monitors and system dialogs. Every call happens on the UI thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/geometry.hpp"

namespace orlith {

struct WindowIconPixels {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// What the shell asks of a new native window. Sizes and positions are logical pixels, scaled by
// the window system with the scale factor of the monitor the window opens on.
struct WindowAttributes {
  std::string label;  // the shell's name for the window; backends may use it to identify it
  std::string title;
  std::string class_name;
  WindowIconPixels icon;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool maximized = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool transparent = false;
};

enum class DragPhase { Enter, Over, Drop, Leave };

struct FileDrag {
  DragPhase phase = DragPhase::Enter;
  std::vector<std::string> paths;
  PhysicalPosition position;
};

// What the window system reports about one window, on the UI thread.
class WindowEventSink {
 public:
  virtual ~WindowEventSink() = default;
  virtual void on_close_requested() = 0;
  virtual void on_resized(PhysicalSize inner_size) = 0;
  virtual void on_moved(PhysicalPosition outer_position) = 0;
  virtual void on_focus_changed(bool focused) = 0;
  virtual void on_maximized_changed(bool maximized) = 0;
  virtual void on_scale_changed(double scale_factor, PhysicalSize inner_size) = 0;
  virtual void on_theme_changed(SystemTheme theme) = 0;
  virtual void on_file_drag(const FileDrag& drag) = 0;
  virtual void on_destroyed() = 0;
};

class NativeWindow {
 public:
  virtual ~NativeWindow() = default;
  // Live reads from the system.
  virtual std::string title() const = 0;
  virtual PhysicalPosition inner_position() const = 0;
  virtual PhysicalPosition outer_position() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual PhysicalSize outer_size() const = 0;
  virtual double scale_factor() const = 0;
  virtual bool is_minimized() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_enabled() const = 0;
  virtual bool is_always_on_top() const = 0;
  // The monitor that holds the largest part of the window, else the nearest.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  // State changes the shell asks for.
  virtual void set_maximized(bool maximized) = 0;
  virtual void hide() = 0;
  // Destroys the native window; the sink's on_destroyed follows.
  virtual void destroy() = 0;
};

struct TaskDialog {
  std::string title;
  std::string icon;  // "error"
  std::vector<std::string> paragraphs;
  std::vector<std::string> links;
  std::vector<std::string> buttons;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  virtual Result<std::unique_ptr<NativeWindow>> create_window(const WindowAttributes& attributes,
                                                              WindowEventSink& sink) = 0;
  // In enumeration order.
  virtual std::vector<MonitorInfo> monitors() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  virtual std::optional<MonitorInfo> monitor_from_point(PhysicalPosition point) const = 0;
  virtual CursorPosition cursor_position() const = 0;
  // The theme a window that follows the system shows (light on systems without dark mode).
  virtual SystemTheme system_theme() const = 0;
  // Shows a modal dialog and returns when it is dismissed.
  virtual void show_task_dialog(const TaskDialog& dialog) = 0;
};

}  // namespace orlith
