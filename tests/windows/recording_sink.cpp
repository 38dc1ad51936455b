/*
 * Keeps an ordered log of window events for tests to check: each callback appends one name to
 * events, and those that carry a size, position, scale, theme or drag also store it.
 */
#include "recording_sink.hpp"

#include <algorithm>

namespace orlith::win32::testing {

void RecordingSink::on_close_requested() {
  ++close_requests;
  events.push_back("close-requested");
  // Runs last, so the hook already sees the new count and event, even if it closes the window.
  if (when_close_requested) when_close_requested();
}
void RecordingSink::on_resized(PhysicalSize size) {
  last_size = size;
  events.push_back("resized");
}
void RecordingSink::on_moved(PhysicalPosition position) {
  last_position = position;
  events.push_back("moved");
}
void RecordingSink::on_focus_changed(bool focused) { events.push_back(focused ? "focused" : "blurred"); }
void RecordingSink::on_maximized_changed(bool maximized) {
  events.push_back(maximized ? "maximized" : "restored");
}
void RecordingSink::on_scale_changed(double scale, PhysicalSize size) {
  last_scale = scale;
  // The new size is stored without a "resized" entry.
  last_size = size;
  events.push_back("scale-changed");
}
void RecordingSink::on_theme_changed(SystemTheme theme) {
  last_theme = theme;
  events.push_back("theme-changed");
}
void RecordingSink::on_file_drag(const FileDrag& drag) {
  drags.push_back(drag);
  events.push_back("file-drag");
}
void RecordingSink::on_destroyed() {
  destroyed = true;
  events.push_back("destroyed");
}

// Matches the whole name anywhere in the log, whatever its order or count.
bool RecordingSink::saw(const std::string& event) const {
  return std::find(events.begin(), events.end(), event) != events.end();
}

}  // namespace orlith::win32::testing
