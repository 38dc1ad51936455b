#pragma once
// The probe's connection to the X server. The window under test can disappear between any two
// requests (the shell may be closing on purpose), so X errors are recorded and returned as
// values instead of ending the process the way Xlib's default handler does.
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "rgb_image.hpp"

namespace orlith::e2e {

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

  Result<WindowInfo> info(Window window) const;
  Result<void> resize(Window window, unsigned width, unsigned height) const;
  // Asks the client to close the window the way a window manager does.
  Result<void> request_close(Window window) const;
  // The window's on-screen part (a window partly off the screen is cut to it), or the whole root.
  Result<RgbImage> capture(Window window) const;
  Result<PointerPosition> pointer() const;
  Result<void> warp_pointer(int x, int y) const;
  // Real input through the XTEST extension, as a keyboard and a mouse would give it: the keys
  // pressed in order and released in reverse (modifiers first), a left click at a root point.
  Result<void> press_keys(const std::vector<KeySym>& keys) const;
  Result<void> click(int x, int y) const;

 private:
  struct Closer {
    void operator()(Display* display) const;
  };

  explicit X11Connection(Display* display) : m_display(display) {}

  Atom atom(const char* name) const;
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
