/*
 * Reads, changes and captures X windows over one Xlib connection, and hands X errors back as
 * results instead of letting them end the process. Xlib reports errors through a process-wide
 * handler, which only notes the last code in a global shared by the methods here. An operation
 * therefore clears that code with begin_requests, sends its requests, and asks end_requests
 * whether the server objected. The two searches by process clear the code at the end instead,
 * because windows vanishing under them are expected. Handlers are installed in open, before any
 * connection exists, so it has to be the way in.
 */
#include "x11_connection.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orlith::e2e {
namespace {

// Xlib's error handler is a plain function with no context pointer, so the last error has to
// live at namespace scope. The probe is single-threaded and holds one connection.
int g_error_code = Success;

// Runs inside whichever Xlib call happens to read the error, which may be well after the request
// that caused it. A later error overwrites an earlier one, so end_requests reports the last. Xlib
// ignores the return value.
int record_error(Display* /*display*/, XErrorEvent* event) {
  g_error_code = event->error_code;
  return 0;
}

// Titles set through the old WM_NAME are usually Latin-1 (type STRING).
std::string latin1_to_utf8(std::string_view text) {
  // Latin-1 bytes equal their code points, so those from 0x80 up need exactly two UTF-8 bytes: the
  // top two bits go into the lead byte, the low six into the continuation. For 0xE9 that gives
  // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// One colour channel of a TrueColor pixel, described by its mask, scaled to 8 bits.
class Channel {
 public:
  // A mask of 0xF800 gives shift 11 and maximum 31. Zero is handled apart because countr_zero
  // would return the full bit width, and shifting by that is undefined. m_max is computed from
  // m_shift, so the members must stay declared in this order.
  explicit Channel(unsigned long mask)
      : m_mask(mask),
        m_shift(mask == 0 ? 0 : std::countr_zero(mask)),
        m_max(mask == 0 ? 0 : mask >> m_shift) {}

  bool usable() const { return m_max != 0; }

  // Needs usable() to be true, as it divides by m_max. Adding half the divisor rounds to nearest:
  // with a maximum of 31, a raw 16 becomes (4080 + 15) / 31 = 132, and 31 becomes 255.
  std::uint8_t value(unsigned long pixel) const {
    const unsigned long raw = (pixel & m_mask) >> m_shift;
    return static_cast<std::uint8_t>((raw * 255 + m_max / 2) / m_max);
  }

 private:
  unsigned long m_mask;
  int m_shift;
  unsigned long m_max;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Rectangles that don't overlap give a width or height of 0, never a negative one, and capture
// relies on that to spot a window off the screen.
Rect intersect(const Rect& a, const Rect& b) {
  const int left = std::max(a.x, b.x);
  const int top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width);
  const int bottom = std::min(a.y + a.height, b.y + b.height);
  return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace

// Run by the unique_ptr, which skips it for a null pointer, so a moved-from connection closes
// nothing.
void X11Connection::Closer::operator()(Display* display) const { XCloseDisplay(display); }

Result<X11Connection> X11Connection::open() {
  // Both handlers apply to the whole process, not to one display, and stay in place after the
  // connection closes.
  XSetErrorHandler(record_error);
  // Losing the server is not something a later request can recover from; say so and stop.
  XSetIOErrorHandler([](Display*) -> int {
    std::fputs("orlith-x11-probe: lost the connection to the X server\n", stderr);
    std::exit(1);
  });
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    // With a null argument XDisplayName returns the name XOpenDisplay tried, taken from the
    // environment, so the message shows which display was meant.
    const char* name = XDisplayName(nullptr);
    return fail(std::string("cannot open display \"") + (name != nullptr ? name : "") + "\"");
  }
  // From here the returned object owns the display and closes it.
  return X11Connection(display);
}

Window X11Connection::root() const { return DefaultRootWindow(m_display.get()); }

// False means the atom is created if the server doesn't know it yet, so a name nobody has used
// still yields an atom that simply matches nothing.
Atom X11Connection::atom(const char* name) const { return XInternAtom(m_display.get(), name, False); }

std::string X11Connection::atom_name(Atom atom) const {
  // The name is allocated by Xlib, hence the copy before XFree. An atom the server rejects yields
  // an empty string.
  char* name = XGetAtomName(m_display.get(), atom);
  std::string text = name ? name : "";
  if (name) XFree(name);
  return text;
}

// A missing property, another type or another format all give an empty vector, so callers can't
// tell these apart. max_items counts 32-bit units; anything beyond it is left out without notice,
// since the remainder in `after` isn't looked at.
std::vector<long> X11Connection::long_property(Window window, Atom name, Atom type, long max_items) const {
  Atom actual = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(m_display.get(), window, name, 0, max_items, False, type, &actual, &format, &items,
                         &after, &data) == Success &&
      actual == type && format == 32) {
    const long* longs = reinterpret_cast<const long*>(data);
    // Xlib stores format-32 items as longs, 8 bytes each on 64-bit Linux, so the buffer must be
    // read as long and not as a 32-bit type.
    values.assign(longs, longs + items);
  }
  if (data != nullptr) XFree(data);
  return values;
}

// The event names the client window it is about but is delivered to the root, where the
// substructure masks let the window manager receive it. Nothing is checked here: the caller
// brackets it with begin_requests and end_requests.
void X11Connection::send_to_root(Window window, Atom message_type, const std::array<long, 5>& data) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = message_type;
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(m_display.get(), root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void X11Connection::begin_requests() const {
  // The round trip makes errors of earlier requests arrive now, so that the reset below wipes
  // them. Resetting alone would let a late one be blamed on the next operation.
  XSync(m_display.get(), False);
  g_error_code = Success;
}

// `what` opens the message, as in "resizing window 42 failed: ...".
Result<void> X11Connection::end_requests(std::string_view what) const {
  // Requests without a reply, such as XResizeWindow, sit in Xlib's buffer; without this wait their
  // errors would not have arrived when the code is read.
  XSync(m_display.get(), False);
  const int code = g_error_code;
  g_error_code = Success;
  if (code == Success) return {};
  char text[256] = {};
  XGetErrorText(m_display.get(), code, text, sizeof text);
  return fail(std::string(what) + " failed: " + text);
}

std::optional<unsigned long> X11Connection::cardinal_property(Window window, Atom name) const {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(m_display.get(), window, name, 0, 1, False, XA_CARDINAL, &type,
                                        &format, &items, &after, &data);
  std::optional<unsigned long> value;
  // Format-32 data comes back as an array of long, whatever the width of long.
  if (status == Success && type == XA_CARDINAL && format == 32 && items >= 1) {
    // A long with bit 31 set can come back sign-extended on 64-bit systems, so only the low 32
    // bits are kept: -1 becomes 4294967295.
    value = static_cast<unsigned long>(*reinterpret_cast<long*>(data)) & 0xFFFFFFFFul;
  }
  if (data != nullptr) XFree(data);
  return value;
}

// Gives UTF-8 or nothing. Nothing covers a missing property, data that isn't 8-bit and a failed
// conversion, so info can use it to decide on the older title.
std::optional<std::string> X11Connection::text_property(Window window, Atom name) const {
  XTextProperty property{};
  if (XGetTextProperty(m_display.get(), window, &property, name) == 0) return std::nullopt;
  std::optional<std::string> text;
  if (property.format == 8 && property.value != nullptr) {
    const std::string_view bytes(reinterpret_cast<const char*>(property.value), property.nitems);
    if (property.encoding == atom("UTF8_STRING")) {
      text = std::string(bytes);
    } else if (property.encoding == XA_STRING) {
      text = latin1_to_utf8(bytes);
    } else {
      // COMPOUND_TEXT and the like: let Xlib convert.
      char** list = nullptr;
      int count = 0;
      // Negative results are failures, while a positive one counts characters that could not be
      // converted, so >= Success also accepts a partly converted text. Only the first string of
      // the list is used.
      if (Xutf8TextPropertyToTextList(m_display.get(), &property, &list, &count) >= Success && count > 0) {
        text = std::string(list[0]);
      }
      if (list != nullptr) XFreeStringList(list);
    }
  }
  if (property.value != nullptr) XFree(property.value);
  return text;
}

// False also when the window has no WM_PROTOCOLS or is already gone; request_close tells these
// apart through the recorded error.
bool X11Connection::accepts_delete(Window window) const {
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(m_display.get(), window, &protocols, &count) == 0) return false;
  const Atom wanted = atom("WM_DELETE_WINDOW");
  const bool found = std::find(protocols, protocols + count, wanted) != protocols + count;
  XFree(protocols);
  return found;
}

// The root's children and their children: with no window manager the top-levels are the
// former; a window manager reparents them into frames.
std::vector<Window> X11Connection::candidate_windows() const {
  std::vector<Window> candidates;
  Window root_return = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(m_display.get(), root(), &root_return, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count; ++i) {
      // A child goes in ahead of its own children, and the server lists siblings from bottom to
      // top, so the result keeps the stacking order.
      candidates.push_back(children[i]);
      Window* grandchildren = nullptr;
      unsigned grandchild_count = 0;
      // If the child has vanished the call returns 0 and the pointer stays null, so it adds
      // nothing and the loop goes on.
      if (XQueryTree(m_display.get(), children[i], &root_return, &parent, &grandchildren, &grandchild_count) != 0) {
        candidates.insert(candidates.end(), grandchildren, grandchildren + grandchild_count);
      }
      if (grandchildren != nullptr) XFree(grandchildren);
    }
  }
  if (children != nullptr) XFree(children);
  return candidates;
}

std::optional<Window> X11Connection::find_top_level(unsigned long pid) const {
  begin_requests();
  const Atom pid_atom = atom("_NET_WM_PID");
  const std::vector<Window> candidates = candidate_windows();
  std::optional<Window> best;
  bool best_accepts_delete = false;
  unsigned long best_area = 0;
  for (const Window window : candidates) {
    // Any of these can fail because the window went away meanwhile; it is then simply skipped.
    if (cardinal_property(window, pid_atom) != pid) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display.get(), window, &attributes) == 0) continue;
    if (attributes.map_state != IsViewable) continue;
    const bool deletable = accepts_delete(window);
    const auto area = static_cast<unsigned long>(attributes.width) * static_cast<unsigned long>(attributes.height);
    // Accepting WM_DELETE_WINDOW outranks any area, and area only decides between equals. An
    // 800x600 helper that doesn't accept it loses to a 400x300 window that does; on equal areas
    // the first one found stays.
    if (!best || (deletable && !best_accepts_delete) || (deletable == best_accepts_delete && area > best_area)) {
      best = window;
      best_accepts_delete = deletable;
      best_area = area;
    }
  }
  // Windows that vanished during the search raised errors that mean nothing here.
  g_error_code = Success;
  return best;
}

// Unlike find_top_level, which settles for a window that doesn't accept WM_DELETE_WINDOW if there
// is no better one, this drops such windows altogether.
std::vector<Window> X11Connection::top_levels(unsigned long pid) const {
  begin_requests();
  const Atom pid_atom = atom("_NET_WM_PID");
  std::vector<Window> found;
  for (const Window window : candidate_windows()) {
    if (cardinal_property(window, pid_atom) != pid) continue;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_display.get(), window, &attributes) == 0) continue;
    if (attributes.map_state == IsViewable && accepts_delete(window)) found.push_back(window);
  }
  // No XSync is needed first: the queries above wait for replies, so their errors have already
  // been recorded.
  g_error_code = Success;
  return found;
}

Result<WindowInfo> X11Connection::info(Window window) const {
  begin_requests();
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display.get(), window, &attributes) == 0) {
    return fail(window_name(window) + " does not exist");
  }
  WindowInfo info;
  info.width = static_cast<unsigned>(attributes.width);
  info.height = static_cast<unsigned>(attributes.height);
  info.viewable = attributes.map_state == IsViewable;
  Window child = None;
  // The x and y in the attributes are relative to the parent, which may be a window manager's
  // frame. Translating the window's own 0,0 gives root coordinates either way.
  if (XTranslateCoordinates(m_display.get(), window, root(), 0, 0, &info.x, &info.y, &child) == 0) {
    // A recorded X error, such as the window having just gone, takes precedence over the message
    // about the screen.
    if (auto gone = end_requests("reading " + window_name(window)); !gone) return std::unexpected(gone.error());
    return fail(window_name(window) + " is not on the default screen");
  }
  // The older WM_NAME is read only when this yields no text at all; an empty but present title
  // counts as text.
  info.title = text_property(window, atom("_NET_WM_NAME"));
  if (!info.title) info.title = text_property(window, XA_WM_NAME);

  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(m_display.get(), window, &hints, &supplied) != 0) {
    // The flags say which fields the client really set. Without them the limits stay empty instead
    // of reading as 0.
    if ((hints.flags & PMinSize) != 0) info.min_width = hints.min_width, info.min_height = hints.min_height;
    if ((hints.flags & PMaxSize) != 0) info.max_width = hints.max_width, info.max_height = hints.max_height;
  }
  // Catches a window that disappeared halfway, so a partly filled result is never returned as a
  // success.
  if (auto done = end_requests("reading " + window_name(window)); !done) return std::unexpected(done.error());
  return info;
}

// Success means that the server took the request. A window manager may intercept it and choose
// another size, so read the size back with info.
Result<void> X11Connection::resize(Window window, unsigned width, unsigned height) const {
  begin_requests();
  XResizeWindow(m_display.get(), window, width, height);
  return end_requests("resizing " + window_name(window));
}

// Success means the message was sent, not that the window closed: the client decides what to do
// with it.
Result<void> X11Connection::request_close(Window window) const {
  begin_requests();
  if (!accepts_delete(window)) {
    if (auto gone = end_requests("reading " + window_name(window)); !gone) return gone;
    return fail(window_name(window) + " does not list WM_DELETE_WINDOW in WM_PROTOCOLS");
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("WM_PROTOCOLS");
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask delivers the event to the client that created the window, whatever events
  // it has selected.
  XSendEvent(m_display.get(), window, False, NoEventMask, &event);
  return end_requests("closing " + window_name(window));
}

Result<RgbImage> X11Connection::capture(Window window) const {
  begin_requests();
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display.get(), window, &attributes) == 0) {
    return fail(window_name(window) + " does not exist");
  }
  if (attributes.map_state != IsViewable) return fail(window_name(window) + " is not viewable");
  // Only TrueColor pixels hold their channels as mask fields whose value is the intensity; Channel
  // can't read indexes into a colormap.
  if (attributes.visual->c_class != TrueColor) return fail(window_name(window) + " does not use a TrueColor visual");

  // XGetImage refuses any part of a window outside the screen, so ask only for what is on it.
  Rect area{0, 0, attributes.width, attributes.height};
  if (window != root()) {
    XWindowAttributes root_attributes{};
    Window child = None;
    if (XGetWindowAttributes(m_display.get(), root(), &root_attributes) == 0 ||
        XTranslateCoordinates(m_display.get(), window, root(), 0, 0, &area.x, &area.y, &child) == 0) {
      if (auto gone = end_requests("capturing " + window_name(window)); !gone) return std::unexpected(gone.error());
      return fail(window_name(window) + " is not on the default screen");
    }
    const Rect visible = intersect(area, Rect{0, 0, root_attributes.width, root_attributes.height});
    if (visible.width == 0 || visible.height == 0) return fail(window_name(window) + " is entirely off the screen");
    // Back from root to window coordinates, which XGetImage expects. A 200 pixel wide window at x
    // = -50 is visible from root 0 to 150, so this asks for 150 columns from window x = 50.
    area = Rect{visible.x - area.x, visible.y - area.y, visible.width, visible.height};
  }

  XImage* image = XGetImage(m_display.get(), window, area.x, area.y, static_cast<unsigned>(area.width),
                            static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    // The X error, if there was one, says more than the missing image does.
    if (auto done = end_requests("capturing " + window_name(window)); !done) return std::unexpected(done.error());
    return fail("capturing " + window_name(window) + " failed");
  }
  // The image carries the masks of the drawable's visual; fall back to the window's own if not.
  const Channel red(image->red_mask != 0 ? image->red_mask : attributes.visual->red_mask);
  const Channel green(image->green_mask != 0 ? image->green_mask : attributes.visual->green_mask);
  const Channel blue(image->blue_mask != 0 ? image->blue_mask : attributes.visual->blue_mask);
  if (!red.usable() || !green.usable() || !blue.usable()) {
    XDestroyImage(image);
    return fail(window_name(window) + " has no colour masks to read its pixels with");
  }
  RgbImage result;
  result.width = static_cast<std::uint32_t>(area.width);
  result.height = static_cast<std::uint32_t>(area.height);
  // The first factor is widened to size_t so that the product isn't computed in 32 bits.
  result.rgb.reserve(std::size_t{result.width} * result.height * 3);
  // Row by row and R, G, B, the layout RgbImage promises its readers.
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      result.rgb.push_back(red.value(pixel));
      result.rgb.push_back(green.value(pixel));
      result.rgb.push_back(blue.value(pixel));
    }
  }
  XDestroyImage(image);
  if (auto done = end_requests("capturing " + window_name(window)); !done) return std::unexpected(done.error());
  return result;
}

Result<PointerPosition> X11Connection::pointer() const {
  begin_requests();
  Window root_return = None;
  Window child = None;
  PointerPosition position;
  int window_x = 0;
  int window_y = 0;
  unsigned buttons = 0;
  // Zero here means the pointer is on another screen of the display, not that an X error occurred.
  if (XQueryPointer(m_display.get(), root(), &root_return, &child, &position.x, &position.y, &window_x, &window_y,
                    &buttons) == 0) {
    return fail("the pointer is on another screen");
  }
  if (auto done = end_requests("reading the pointer"); !done) return std::unexpected(done.error());
  return position;
}

Result<void> X11Connection::warp_pointer(int x, int y) const {
  begin_requests();
  // With no source window and the root as destination, x and y are absolute root coordinates.
  XWarpPointer(m_display.get(), None, root(), 0, 0, 0, 0, x, y);
  return end_requests("moving the pointer");
}

Result<void> X11Connection::press_keys(const std::vector<KeySym>& keys) const {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(m_display.get(), &event_base, &error_base, &major, &minor))
    return fail("the X server has no XTEST extension");
  std::vector<KeyCode> codes;
  for (KeySym key : keys) {
    // This finds the key and not the shift level: for a shifted symbol, Shift has to be in the
    // list as well. All keys are looked up before any is pressed, so an unknown one leaves nothing
    // held down.
    const KeyCode code = XKeysymToKeycode(m_display.get(), key);
    if (code == 0) return fail(std::string("no key for ") + XKeysymToString(key));
    codes.push_back(code);
  }
  begin_requests();
  // The last argument is a delay in milliseconds; CurrentTime is 0, so there is none. Ctrl, Shift,
  // E go down in that order and come up as E, Shift, Ctrl.
  for (KeyCode code : codes) XTestFakeKeyEvent(m_display.get(), code, True, CurrentTime);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(m_display.get(), *it, False, CurrentTime);
  return end_requests("pressing keys");
}

Result<void> X11Connection::click(int x, int y, unsigned count, unsigned button) const {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(m_display.get(), &event_base, &error_base, &major, &minor))
    return fail("the X server has no XTEST extension");
  begin_requests();
  // Screen -1 stands for the one the pointer is on. The move comes first because button events
  // carry no position and act wherever the pointer is.
  XTestFakeMotionEvent(m_display.get(), -1, x, y, CurrentTime);
  // Presses sent back to back fall within any double-click interval.
  for (unsigned i = 0; i < count; ++i) {
    XTestFakeButtonEvent(m_display.get(), button, True, CurrentTime);
    XTestFakeButtonEvent(m_display.get(), button, False, CurrentTime);
  }
  return end_requests("clicking");
}

}  // namespace orlith::e2e
