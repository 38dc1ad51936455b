#pragma once
// The probe's connection to the X server. The window under test can disappear between any two
// requests (the shell may be closing on purpose), so X errors are recorded and returned as
// values instead of ending the process the way Xlib's default handler does.
#include <X11/Xlib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "rgb_image.hpp"

namespace orlith::e2e {

// How messages name a window.
inline std::string window_name(Window window) { return "window " + std::to_string(window); }

struct WindowInfo {
  std::optional<std::string> title;  // UTF-8
  int x = 0;                         // top-left corner in root coordinates
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  std::optional<int> min_width;
  std::optional<int> min_height;
  std::optional<int> max_width;
  std::optional<int> max_height;
  bool viewable = false;
};

// The window as the window manager shows and keeps it, read from the EWMH properties it sets.
struct WmView {
  std::optional<std::string> window_manager;  // the name on _NET_SUPPORTING_WM_CHECK
  bool managed = false;                       // listed in the root's _NET_CLIENT_LIST
  std::optional<std::string> net_wm_name;     // the title the window manager draws
  std::vector<std::string> state;             // the _NET_WM_STATE atoms, by name
  std::vector<long> frame_extents;            // left, right, top, bottom; empty without a frame
  std::vector<std::pair<unsigned, unsigned>> icon_sizes;  // the images of _NET_WM_ICON
  std::optional<std::pair<std::string, std::string>> wm_class;  // WM_CLASS: instance, class
};

// One image of _NET_WM_ICON, as 0xAARRGGBB pixels row by row.
struct IconImage {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint32_t> argb;
};

enum class StateAction { Remove = 0, Add = 1, Toggle = 2 };

// How an XDND source ends its drag: dropping the files, or leaving the window without a drop.
enum class DragEnd { Drop, Leave };

struct PointerPosition {
  int x = 0;
  int y = 0;
};

class X11Connection {
 public:
  // Opens $DISPLAY.
  static Result<X11Connection> open();

  Window root() const;

  // The viewable top-level window of the process, if it has one right now. With no window
  // manager the top-levels are the root's children; their children are searched too in case
  // something reparented them. A toolkit may map helper windows as well: the one that accepts
  // WM_DELETE_WINDOW wins, then the largest.
  std::optional<Window> find_top_level(unsigned long pid) const;
  // Every viewable top-level window of the process that accepts WM_DELETE_WINDOW (the ones a
  // person can close), in the window system's stacking order.
  std::vector<Window> top_levels(unsigned long pid) const;

  Result<WindowInfo> info(Window window) const;
  Result<void> resize(Window window, unsigned width, unsigned height) const;
  // Asks the client to close the window the way a window manager does.
  Result<void> request_close(Window window) const;
  // The window's on-screen part (a window partly off the screen is cut to it), or the whole root.
  Result<RgbImage> capture(Window window) const;
  Result<PointerPosition> pointer() const;
  Result<void> warp_pointer(int x, int y) const;
  // Real input through the XTEST extension, as a keyboard and a mouse would give it: the keys
  // pressed in order and released in reverse (modifiers first), a click at a root point (the
  // left button unless another is named: 8 and 9 are the mouse's back and forward buttons).
  Result<void> press_keys(const std::vector<KeySym>& keys) const;
  Result<void> click(int x, int y, unsigned count = 1, unsigned button = 1) const;

  // What the window manager shows of a client window (x11_window_manager.cpp).
  Result<WmView> wm_view(Window window) const;
  Result<IconImage> icon(Window window, unsigned size) const;
  // Asks the window manager, as a pager or the title bar's buttons do, to change a _NET_WM_STATE
  // (e.g. "_NET_WM_STATE_MAXIMIZED_VERT" and "_HORZ" together) or to resize the frame's client.
  Result<void> change_state(Window window, StateAction action, const std::vector<std::string>& states) const;
  Result<void> wm_resize(Window window, unsigned width, unsigned height) const;

  // Drags files onto the window from an XDND source of our own, passing over it at the given
  // points (window coordinates), then drops them at the last or leaves (x11_xdnd_source.cpp).
  Result<void> drag_files(Window window, const std::vector<std::pair<int, int>>& points,
                          const std::vector<std::string>& paths, DragEnd end) const;

 private:
  std::vector<Window> candidate_windows() const;
  struct Closer {
    void operator()(Display* display) const;
  };

  explicit X11Connection(Display* display) : m_display(display) {}

  Atom atom(const char* name) const;
  std::string atom_name(Atom atom) const;
  // A property's format-32 items (longs, whatever the width of long); empty when it is missing.
  std::vector<long> long_property(Window window, Atom name, Atom type, long max_items = 1 << 20) const;
  void send_to_root(Window window, Atom message_type, const std::array<long, 5>& data) const;
  std::optional<unsigned long> cardinal_property(Window window, Atom name) const;
  std::optional<std::string> text_property(Window window, Atom name) const;
  bool accepts_delete(Window window) const;
  // Drops errors left by earlier requests, so the next check only sees what followed.
  void begin_requests() const;
  // Waits until the server has handled everything sent, then reports any error it raised.
  Result<void> end_requests(std::string_view what) const;

  std::unique_ptr<Display, Closer> m_display;
};

}  // namespace orlith::e2e
