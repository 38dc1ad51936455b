/*
 * Translates window reports into named page events and sends them over the event bus.
 * shell_event_for picks the name and payload without touching the bus; emit_window_event calls it
 * and then chooses the audience, which differs for file drags.
 */
#include "app/shell_events.hpp"

namespace orlith {
namespace {

Json position(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json size(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }

}  // namespace

ShellEvent shell_event_for(const WindowEvent& e) {
  using Kind = WindowEvent::Kind;
  switch (e.kind) {
    case Kind::CloseRequested: return {"shell://close-requested", Json()};
    case Kind::Resized: return {"shell://resize", size(e.size)};
    case Kind::Moved: return {"shell://move", position(e.position)};
    case Kind::Focused: return {"shell://focus", Json()};
    case Kind::Blurred: return {"shell://blur", Json()};
    case Kind::ScaleChanged:
      // Carries the size along with the new factor, so a page gets both from one event.
      return {"shell://scale-change", Json{{"scaleFactor", e.scale_factor}, {"size", size(e.size)}}};
    case Kind::ThemeChanged: return {"shell://theme-changed", e.theme == SystemTheme::Dark ? "dark" : "light"};
    case Kind::Destroyed: return {"shell://destroyed", Json()};
    case Kind::FileDrag: {
      // Drag coordinates are converted to double, unlike the move event, which passes x and y as
      // they are.
      const Json at{{"x", double(e.drag.position.x)}, {"y", double(e.drag.position.y)}};
      switch (e.drag.phase) {
        // Paths go out on enter and drop. Over and leave omit them, so a page that needs the paths
        // in between has to keep them from the enter event.
        case DragPhase::Enter: return {"shell://drag-enter", Json{{"paths", e.drag.paths}, {"position", at}}};
        case DragPhase::Over: return {"shell://drag-over", Json{{"position", at}}};
        case DragPhase::Drop: return {"shell://drag-drop", Json{{"paths", e.drag.paths}, {"position", at}}};
        case DragPhase::Leave: return {"shell://drag-leave", Json()};
      }
    }
  }
  // Reached if the kind or drag phase matches no case above; the result then has an empty name.
  return {"", Json()};
}

void emit_window_event(EventBus& bus, const ShellWindow& window, const WindowEvent& event) {
  const ShellEvent shell_event = shell_event_for(event);
  // The shell's own events ignore pages that cannot be reached.
  if (event.kind == WindowEvent::Kind::FileDrag) {
    (void)bus.emit_to(EventTarget{EventTarget::Kind::AnyLabel, window.label()}, shell_event.name,
                      shell_event.payload);
    return;
  }
  (void)bus.emit_to_window(window.label(), shell_event.name, shell_event.payload);
}

}  // namespace orlith
