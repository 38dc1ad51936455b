// The window as a window manager following the freedesktop window-manager hints sees and keeps
// it: what it lists, draws and records on the client, and the requests a pager or a title bar's
// buttons send it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "x11_connection.hpp"

namespace orlith::e2e {
namespace {

// A _NET_WM_ICON is a run of images, each its width, its height, then width x height pixels.
struct IconRun {
  std::size_t offset = 0;  // of the first pixel
  unsigned width = 0;
  unsigned height = 0;
};

std::vector<IconRun> icon_runs(const std::vector<long>& items) {
  std::vector<IconRun> runs;
  std::size_t at = 0;
  while (at + 2 <= items.size()) {
    const auto width = static_cast<unsigned long>(items[at]) & 0xFFFFFFFFul;
    const auto height = static_cast<unsigned long>(items[at + 1]) & 0xFFFFFFFFul;
    // A run that claims more than is there ends the list rather than reading past it.
    if (width == 0 || height == 0 || width > 4096 || height > 4096 ||
        width * height > items.size() - at - 2) {
      break;
    }
    runs.push_back({at + 2, static_cast<unsigned>(width), static_cast<unsigned>(height)});
    at += 2 + width * height;
  }
  return runs;
}

}  // namespace

Result<WmView> X11Connection::wm_view(Window window) const {
  begin_requests();
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(m_display.get(), window, &attributes) == 0) {
    return fail(window_name(window) + " does not exist");
  }
  WmView view;
  // The window manager proves it is running through a window of its own that names it.
  const auto check = long_property(root(), atom("_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 1);
  if (!check.empty()) {
    view.window_manager = text_property(static_cast<Window>(check[0]), atom("_NET_WM_NAME"));
  }
  const auto clients = long_property(root(), atom("_NET_CLIENT_LIST"), XA_WINDOW);
  view.managed = std::find(clients.begin(), clients.end(), static_cast<long>(window)) != clients.end();
  view.net_wm_name = text_property(window, atom("_NET_WM_NAME"));
  for (const long state : long_property(window, atom("_NET_WM_STATE"), XA_ATOM)) {
    view.state.push_back(atom_name(static_cast<Atom>(state)));
  }
  view.frame_extents = long_property(window, atom("_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
  for (const IconRun& run : icon_runs(long_property(window, atom("_NET_WM_ICON"), XA_CARDINAL))) {
    view.icon_sizes.emplace_back(run.width, run.height);
  }
  XClassHint hint{};
  if (XGetClassHint(m_display.get(), window, &hint) != 0) {
    view.wm_class = {hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    XFree(hint.res_name);
    XFree(hint.res_class);
  }
  if (auto done = end_requests("reading " + window_name(window)); !done) return std::unexpected(done.error());
  return view;
}

Result<IconImage> X11Connection::icon(Window window, unsigned size) const {
  begin_requests();
  const auto items = long_property(window, atom("_NET_WM_ICON"), XA_CARDINAL);
  if (auto done = end_requests("reading " + window_name(window)); !done) return std::unexpected(done.error());
  for (const IconRun& run : icon_runs(items)) {
    if (run.width != size || run.height != size) continue;
    IconImage image{run.width, run.height, {}};
    image.argb.reserve(static_cast<std::size_t>(run.width) * run.height);
    for (std::size_t i = 0; i < static_cast<std::size_t>(run.width) * run.height; ++i) {
      image.argb.push_back(static_cast<std::uint32_t>(static_cast<unsigned long>(items[run.offset + i]) & 0xFFFFFFFFul));
    }
    return image;
  }
  return fail(window_name(window) + " has no " + std::to_string(size) + " px image in _NET_WM_ICON");
}

Result<void> X11Connection::change_state(Window window, StateAction action,
                                         const std::vector<std::string>& states) const {
  if (states.empty() || states.size() > 2) return fail("one or two states at a time");
  begin_requests();
  const long second = states.size() == 2 ? static_cast<long>(atom(states[1].c_str())) : 0;
  // The last item names the sender: 2 is a pager, whose requests a window manager always follows.
  send_to_root(window, atom("_NET_WM_STATE"),
               {static_cast<long>(action), static_cast<long>(atom(states[0].c_str())), second, 2, 0});
  return end_requests("changing the state of " + window_name(window));
}

Result<void> X11Connection::wm_resize(Window window, unsigned width, unsigned height) const {
  begin_requests();
  // Gravity 0 (the window's own), width and height given (bits 10 and 11), sent as a pager (2).
  constexpr long kFlags = (1L << 10) | (1L << 11) | (2L << 12);
  send_to_root(window, atom("_NET_MOVERESIZE_WINDOW"),
               {kFlags, 0, 0, static_cast<long>(width), static_cast<long>(height)});
  return end_requests("asking the window manager to resize " + window_name(window));
}

}  // namespace orlith::e2e
