#pragma once
// A window event sink that writes down what the window system reports, for the backend tests.
#include <functional>
#include <string>
#include <vector>

#include "platform/window_system.hpp"

namespace orlith::win32::testing {

struct RecordingSink final : WindowEventSink {
  std::vector<std::string> events;
  PhysicalSize last_size;
  PhysicalPosition last_position;
  double last_scale = 0;
  SystemTheme last_theme = SystemTheme::Light;
  std::vector<FileDrag> drags;
  int close_requests = 0;
  std::function<void()> when_close_requested;  // what the shell would do about it
  bool destroyed = false;

  void on_close_requested() override;
  void on_resized(PhysicalSize inner_size) override;
  void on_moved(PhysicalPosition outer_position) override;
  void on_focus_changed(bool focused) override;
  void on_maximized_changed(bool maximized) override;
  void on_scale_changed(double scale_factor, PhysicalSize inner_size) override;
  void on_theme_changed(SystemTheme theme) override;
  void on_file_drag(const FileDrag& drag) override;
  void on_destroyed() override;

  bool saw(const std::string& event) const;
};

}  // namespace orlith::win32::testing
