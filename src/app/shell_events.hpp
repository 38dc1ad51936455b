#pragma once
// The shell's own "shell://" events, made from what the window system reports.
#include <optional>
#include <string>

#include "base/json.hpp"
#include "bridge/event_bus.hpp"
#include "window/shell_window.hpp"

namespace orlith {

struct ShellEvent {
  std::string name;
  Json payload;
};

// The page event for a window report.
ShellEvent shell_event_for(const WindowEvent& event);

// Sends the event for `event` of `window` to the pages that listen for it. Drag events of a
// window that its one web view fills go to every listener labelled with the window's label;
// the others use the window filter.
void emit_window_event(EventBus& bus, const ShellWindow& window, const WindowEvent& event);

}  // namespace orlith
