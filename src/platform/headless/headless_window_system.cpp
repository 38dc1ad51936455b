/*
 * Models windows as plain state on the described monitors, with geometry in physical pixels. A
 * window stores its outer position and inner size, and derives the other two from the frame widths
 * at its scale. The user_ methods play the person at the machine: they change the state first and
 * then tell the sink, while calls from the shell also send observations. The window system lists
 * live windows by label under its mutex without owning them, and a window leaves the list when it
 * is destroyed.
 */
#include "platform/headless/headless_window_system.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/base64.hpp"

namespace orlith::headless {
namespace {

std::uint32_t scale_length(double logical, double scale) {
  const double physical = std::round(logical * scale);
  // Written as a negation so that NaN gives 0 too, along with zero and negative lengths. Large
  // values stop at the maximum, because converting an out-of-range double is undefined. A length
  // of 800 at scale 1.25 gives 1000.
  if (!(physical > 0)) return 0;
  if (physical >= double(std::numeric_limits<std::uint32_t>::max()))
    return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(physical);
}

std::int32_t scale_coordinate(double logical, double scale) {
  const double physical = std::round(logical * scale);
  // Clamping keeps a finite product within the range of the cast; -100 at scale 1.5 gives -150.
  return static_cast<std::int32_t>(std::clamp(physical, double(INT32_MIN), double(INT32_MAX)));
}

std::int64_t overlap(const PhysicalRect& a, const PhysicalRect& b) {
  // The sums are done in 64 bits because a position plus a width can exceed 32. Two rectangles 100
  // wide and 50 high at x 0 and x 60, level with each other, share 40 by 50, which is 2000.
  // Rectangles that merely touch share 0.
  const std::int64_t left = std::max<std::int64_t>(a.position.x, b.position.x);
  const std::int64_t top = std::max<std::int64_t>(a.position.y, b.position.y);
  const std::int64_t right = std::min<std::int64_t>(std::int64_t{a.position.x} + a.size.width,
                                                    std::int64_t{b.position.x} + b.size.width);
  const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{a.position.y} + a.size.height,
                                                     std::int64_t{b.position.y} + b.size.height);
  return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

std::int64_t distance_squared(const PhysicalRect& a, const PhysicalRect& b) {
  auto gap = [](std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1) {
    // The gap between two spans on one axis, or 0 where they overlap or touch: 0 to 100 and 150 to
    // 200 are 50 apart.
    return a1 < b0 ? b0 - a1 : (b1 < a0 ? a0 - b1 : 0);
  };
  const std::int64_t dx = gap(a.position.x, a.position.x + a.size.width, b.position.x,
                              b.position.x + b.size.width);
  const std::int64_t dy = gap(a.position.y, a.position.y + a.size.height, b.position.y,
                              b.position.y + b.size.height);
  // Callers only compare distances, so the square root is left out: gaps of 30 and 40 give 2500.
  return dx * dx + dy * dy;
}

}  // namespace

Json position_json(PhysicalPosition p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json size_json(PhysicalSize s) { return Json{{"width", s.width}, {"height", s.height}}; }

// ---- HeadlessWindow ----

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, const WindowAttributes& attributes,
                               WindowEventSink& sink)
    : m_system(system), m_sink(sink), m_label(attributes.label), m_title(attributes.title),
      m_class_name(attributes.class_name), m_attributes(attributes) {
  // The description must hold at least one monitor, since the result is used without a check.
  const MonitorInfo primary = *system.primary_monitor();
  MonitorInfo monitor = primary;
  std::optional<PhysicalPosition> requested;
  // A position counts only when both coordinates are given. It is converted with the primary
  // monitor's scale, because the target monitor is not known until the physical point is. A point
  // on no monitor falls back to the primary one.
  if (attributes.x && attributes.y) {
    requested = PhysicalPosition{scale_coordinate(*attributes.x, primary.scale_factor),
                                 scale_coordinate(*attributes.y, primary.scale_factor)};
    monitor = system.monitor_from_point(*requested).value_or(primary);
  }
  // Set before any size is worked out, because border() and caption() read it.
  m_scale_factor = monitor.scale_factor;
  const double s = m_scale_factor;
  // A side without a limit gets a value that cannot restrict it: 0 for a minimum and UINT32_MAX
  // for a maximum.
  if (attributes.min_width || attributes.min_height)
    m_min_inner = PhysicalSize{attributes.min_width ? scale_length(*attributes.min_width, s) : 0,
                               attributes.min_height ? scale_length(*attributes.min_height, s) : 0};
  if (attributes.max_width || attributes.max_height)
    m_max_inner = PhysicalSize{
        attributes.max_width ? scale_length(*attributes.max_width, s) : UINT32_MAX,
        attributes.max_height ? scale_length(*attributes.max_height, s) : UINT32_MAX};
  // The size is limited before outer_size() is taken, so centring works with the final size.
  m_inner_size = clamp({scale_length(attributes.width, s), scale_length(attributes.height, s)});
  const PhysicalSize outer = outer_size();
  const PhysicalRect& work = monitor.work_area;
  if (attributes.center) {
    // Half the spare room goes on each side: a work area 1920 wide and a window 816 wide give an
    // offset of 552. The subtraction is signed because a window larger than the work area gives a
    // negative offset.
    m_outer_position = {
        static_cast<std::int32_t>(work.position.x +
                                  (std::int64_t{work.size.width} - std::int64_t{outer.width}) / 2),
        static_cast<std::int32_t>(work.position.y +
                                  (std::int64_t{work.size.height} - std::int64_t{outer.height}) / 2)};
  } else if (requested) {
    m_outer_position = *requested;
  } else {
    m_outer_position = work.position;
  }
  m_visible = attributes.visible;
  m_focused = attributes.visible && attributes.focus && attributes.focusable;
  if (attributes.maximized) {
    // The normal geometry is kept for a later restore. The sink is not called for a window that
    // starts maximised.
    m_restore_position = m_outer_position;
    m_restore_size = m_inner_size;
    m_maximized = true;
    m_outer_position = {work.position.x - border(), work.position.y - border()};
    m_inner_size = {work.size.width,
                    static_cast<std::uint32_t>(std::max<std::int64_t>(
                        0, std::int64_t{work.size.height} - (caption() - border())))};
  }
}

HeadlessWindow::~HeadlessWindow() {
  // destroy() has already removed the entry, and the label may belong to a newer window by now, so
  // it must not be erased twice.
  if (!m_destroyed) {
    std::lock_guard lock(m_system.m_mutex);
    m_system.m_windows.erase(m_label);
  }
}

std::int32_t HeadlessWindow::border() const {
  return m_attributes.decorations ? static_cast<std::int32_t>(std::lround(8 * m_scale_factor)) : 0;
}

std::int32_t HeadlessWindow::caption() const {
  // This is the whole top edge of the frame, not an addition to border(). At scale 1.5 it is 46.5
  // rounded to 47, and border() is 12.
  return m_attributes.decorations ? static_cast<std::int32_t>(std::lround(31 * m_scale_factor)) : 0;
}

PhysicalPosition HeadlessWindow::inner_position() const {
  return {m_outer_position.x + border(), m_outer_position.y + caption()};
}

PhysicalSize HeadlessWindow::outer_size() const {
  // The sides and the bottom take one border each and the top takes the caption: at scale 1, an
  // inner size of 800 by 600 becomes 816 by 639.
  return {m_inner_size.width + static_cast<std::uint32_t>(2 * border()),
          m_inner_size.height + static_cast<std::uint32_t>(caption() + border())};
}

PhysicalSize HeadlessWindow::clamp(PhysicalSize inner) const {
  if (m_min_inner) {
    inner.width = std::max(inner.width, m_min_inner->width);
    inner.height = std::max(inner.height, m_min_inner->height);
  }
  // The maximum is applied last and wins over a larger minimum: limits of 500 and 300 give 300.
  if (m_max_inner) {
    inner.width = std::min(inner.width, m_max_inner->width);
    inner.height = std::min(inner.height, m_max_inner->height);
  }
  return inner;
}

std::optional<MonitorInfo> HeadlessWindow::current_monitor() const {
  return m_system.monitor_for_rect({m_outer_position, outer_size()});
}

void HeadlessWindow::set_maximized(bool maximized) {
  if (m_destroyed) return;
  // user_maximize tells the sink about a change; the observation below is sent even when nothing
  // changed.
  user_maximize(maximized);
  report_state();
}

void HeadlessWindow::hide() {
  if (m_destroyed || !m_visible) return;
  m_visible = false;
  m_focused = false;
  report_state();
}

void HeadlessWindow::destroy() {
  if (m_destroyed) return;
  // Set before the callbacks, so a nested call to destroy() returns at once. The window also
  // leaves the list first, so find_window no longer returns it by the time the observer and the
  // sink hear of it.
  m_destroyed = true;
  {
    std::lock_guard lock(m_system.m_mutex);
    m_system.m_windows.erase(m_label);
  }
  m_system.observer()(Json{{"op", "window_destroyed"}, {"label", m_label}});
  m_sink.on_destroyed();
}

void HeadlessWindow::user_resize(PhysicalSize inner) {
  if (m_maximized) return;  // a maximised window has no frame to drag
  m_inner_size = clamp(inner);
  // The sink gets the size after limits, which may differ from the one asked for.
  m_sink.on_resized(m_inner_size);
}

void HeadlessWindow::user_move(PhysicalPosition outer) {
  if (m_maximized) return;
  m_outer_position = outer;
  m_sink.on_moved(m_outer_position);
}

void HeadlessWindow::user_focus(bool focused) {
  if (m_focused == focused) return;
  m_focused = focused;
  m_sink.on_focus_changed(focused);
}

void HeadlessWindow::user_minimize() {
  // Geometry and m_maximized stay untouched, so the window can come back as it was. Focus goes
  // through user_focus so that the sink hears of its loss.
  if (m_minimized) return;
  m_minimized = true;
  if (m_focused) user_focus(false);
}

void HeadlessWindow::user_maximize(bool maximized) {
  // This happens before the early returns, so the window stops being minimised even if its
  // maximised state does not change.
  if (m_minimized) m_minimized = false;
  if (maximized == m_maximized) return;
  if (maximized) {
    // Maximising is refused only when the window is neither resizable nor maximizable.
    if (!m_attributes.resizable && !m_attributes.maximizable) return;
    m_restore_position = m_outer_position;
    m_restore_size = m_inner_size;
    // The monitor is looked up from the current rectangle, so this must come before the position
    // and size are overwritten.
    const MonitorInfo monitor = *current_monitor();
    const PhysicalRect& work = monitor.work_area;
    // A maximised window's invisible borders hang outside the work area, as on Windows.
    m_outer_position = {work.position.x - border(), work.position.y - border()};
    // Only the part of the caption inside the work area takes height from the content. At scale 1
    // a work area of 1920 by 1040 at the origin puts the frame at -8, -8 and leaves an inner size
    // of 1920 by 1017. A work area too low for the caption gives height 0.
    m_inner_size = {work.size.width, static_cast<std::uint32_t>(std::max<std::int64_t>(
                                         0, std::int64_t{work.size.height} - (caption() - border())))};
  } else {
    m_outer_position = m_restore_position;
    m_inner_size = m_restore_size;
  }
  // All fields are final before the first callback, so a sink that queries the window sees the new
  // state throughout.
  m_maximized = maximized;
  m_sink.on_maximized_changed(maximized);
  m_sink.on_resized(m_inner_size);
  m_sink.on_moved(m_outer_position);
}

void HeadlessWindow::user_restore() {
  // A window minimised while maximised comes back maximised; a second restore is needed to return
  // it to its normal size.
  if (m_minimized) {
    m_minimized = false;
    return;
  }
  user_maximize(false);
}

void HeadlessWindow::user_scale(double scale_factor, PhysicalSize inner) {
  m_scale_factor = scale_factor;
  // The caller supplies the size that goes with the new scale, and it is stored as given.
  m_inner_size = inner;
  m_sink.on_scale_changed(scale_factor, inner);
}

void HeadlessWindow::report_state() const {
  m_system.observer()(Json{{"op", "window_state"},
                           {"label", m_label},
                           {"maximized", m_maximized},
                           {"minimized", m_minimized},
                           {"visible", is_visible()},
                           {"innerSize", size_json(m_inner_size)},
                           {"outerPosition", position_json(m_outer_position)}});
}

Json HeadlessWindow::describe() const {
  // The raw bytes are copied into a string of explicit length, so zero bytes in the icon survive
  // the encoding.
  const std::string icon(reinterpret_cast<const char*>(m_attributes.icon.rgba.data()),
                         m_attributes.icon.rgba.size());
  return Json{{"op", "window_created"},
              {"label", m_label},
              {"title", m_title},
              {"className", m_class_name},
              {"outerPosition", position_json(m_outer_position)},
              {"outerSize", size_json(outer_size())},
              {"innerPosition", position_json(inner_position())},
              {"innerSize", size_json(m_inner_size)},
              {"minInnerSize", m_min_inner ? size_json(*m_min_inner) : Json()},
              {"maxInnerSize", m_max_inner ? size_json(*m_max_inner) : Json()},
              {"scaleFactor", m_scale_factor},
              {"visible", is_visible()},
              {"focused", m_focused},
              {"resizable", m_attributes.resizable},
              {"decorated", m_attributes.decorations},
              {"maximizable", m_attributes.maximizable},
              {"minimizable", m_attributes.minimizable},
              {"closable", m_attributes.closable},
              {"maximized", m_maximized},
              {"fullscreen", m_attributes.fullscreen},
              {"iconRgbaBase64", base64_encode(icon)}};
}

// ---- HeadlessWindowSystem ----

HeadlessWindowSystem::HeadlessWindowSystem(const MachineDescription& machine, Observer observer)
    : m_machine(machine), m_observer(std::move(observer)), m_cursor(machine.cursor),
      m_dark_theme(machine.dark_theme) {}

Result<std::unique_ptr<NativeWindow>> HeadlessWindowSystem::create_window(
    const WindowAttributes& attributes, WindowEventSink& sink) {
  {
    // A duplicate label fails before a window is built or reported.
    std::lock_guard lock(m_mutex);
    if (m_windows.contains(attributes.label))
      return fail("a native window named " + attributes.label + " exists already");
  }
  auto window = std::make_unique<HeadlessWindow>(*this, attributes, sink);
  {
    std::lock_guard lock(m_mutex);
    m_windows[attributes.label] = window.get();
  }
  // The window is listed before it is reported, so an observer can already find it by its label.
  m_observer(window->describe());
  return std::unique_ptr<NativeWindow>(std::move(window));
}

std::optional<MonitorInfo> HeadlessWindowSystem::primary_monitor() const {
  // The primary monitor is the one that contains the desktop's origin, as on Windows.
  for (const auto& m : m_machine.monitors)
    if (m.bounds.contains({0, 0})) return m;
  // A desktop whose monitors all lie away from the origin still has a primary one.
  if (!m_machine.monitors.empty()) return m_machine.monitors.front();
  return std::nullopt;
}

std::optional<MonitorInfo> HeadlessWindowSystem::monitor_from_point(PhysicalPosition point) const {
  for (const auto& m : m_machine.monitors)
    if (m.bounds.contains(point)) return m;
  return std::nullopt;
}

MonitorInfo HeadlessWindowSystem::monitor_for_rect(const PhysicalRect& rect) const {
  const MonitorInfo* best = nullptr;
  std::int64_t best_area = 0;
  // The monitor sharing the largest area wins, and on a tie the one listed first: a window with
  // 300 of its 800 columns on one monitor and 500 on the next belongs to the second.
  for (const auto& m : m_machine.monitors)
    if (const auto area = overlap(rect, m.bounds); area > best_area) {
      best = &m;
      best_area = area;
    }
  // A window entirely off screen goes to the nearest monitor.
  if (!best) {
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (const auto& m : m_machine.monitors)
      if (const auto d = distance_squared(rect, m.bounds); d < best_distance) {
        best = &m;
        best_distance = d;
      }
  }
  return best ? *best : *primary_monitor();
}

CursorPosition HeadlessWindowSystem::cursor_position() const {
  std::lock_guard lock(m_mutex);
  return m_cursor;
}

SystemTheme HeadlessWindowSystem::system_theme() const {
  std::lock_guard lock(m_mutex);
  // High contrast or missing dark mode support forces the light theme, so this can return Light
  // even after set_theme(Dark).
  const bool dark = m_dark_theme && !m_machine.high_contrast && m_machine.dark_mode_supported;
  return dark ? SystemTheme::Dark : SystemTheme::Light;
}

void HeadlessWindowSystem::set_cursor(CursorPosition cursor) {
  std::lock_guard lock(m_mutex);
  m_cursor = cursor;
}

void HeadlessWindowSystem::set_theme(SystemTheme theme) {
  std::lock_guard lock(m_mutex);
  m_dark_theme = theme == SystemTheme::Dark;
}

void HeadlessWindowSystem::show_task_dialog(const TaskDialog& dialog) {
  // The simulated person presses the default button at once.
  m_observer(Json{{"op", "dialog"},
                  {"title", dialog.title},
                  {"icon", dialog.icon},
                  {"paragraphs", dialog.paragraphs},
                  {"links", dialog.links},
                  {"buttons", dialog.buttons}});
}

HeadlessWindow* HeadlessWindowSystem::find_window(std::string_view label) const {
  std::lock_guard lock(m_mutex);
  auto it = m_windows.find(label);
  // The pointer does not own the window and is good only until the window is destroyed.
  return it == m_windows.end() ? nullptr : it->second;
}

std::vector<HeadlessWindow*> HeadlessWindowSystem::live_windows() const {
  std::lock_guard lock(m_mutex);
  // Callers get a copy of the list, so they can destroy windows while walking it without
  // disturbing the map or holding the lock.
  std::vector<HeadlessWindow*> out;
  for (const auto& [label, window] : m_windows) out.push_back(window);
  return out;
}

}  // namespace orlith::headless
