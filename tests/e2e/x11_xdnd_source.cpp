// An XDND drag source, as a file manager is one: it offers files as text/uri-list to the window,
// moves over it, then drops them or leaves, answering the target's requests for the data and
// waiting for its answers the way the protocol asks.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#include "x11_connection.hpp"

namespace orlith::e2e {
namespace {

constexpr long kXdndVersion = 5;
constexpr auto kAnswerTimeout = std::chrono::seconds(10);

// file:// URIs with every byte outside the unreserved set and "/" escaped.
std::string uri_list(const std::vector<std::string>& paths) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string list;
  for (const std::string& path : paths) {
    list += "file://";
    for (const unsigned char c : path) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                         c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
      if (plain) {
        list += static_cast<char>(c);
      } else {
        list += '%';
        list += kHex[c >> 4];
        list += kHex[c & 0xF];
      }
    }
    list += "\r\n";
  }
  return list;
}

}  // namespace

Result<void> X11Connection::drag_files(Window window, const std::vector<std::pair<int, int>>& points,
                                       const std::vector<std::string>& paths, DragEnd end) const {
  if (points.empty() || paths.empty()) return fail("a drag needs a point and a file");
  Display* display = m_display.get();
  begin_requests();
  const auto aware = long_property(window, atom("XdndAware"), XA_ATOM, 1);
  if (aware.empty()) {
    if (auto gone = end_requests("reading " + window_name(window)); !gone) return gone;
    return fail(window_name(window) + " does not take drops (no XdndAware)");
  }
  const long version = std::min(kXdndVersion, aware[0]);
  int origin_x = 0;
  int origin_y = 0;
  Window child = None;
  XTranslateCoordinates(display, window, root(), 0, 0, &origin_x, &origin_y, &child);

  // The source's own window receives the target's answers and owns the data's selection.
  const Window source = XCreateSimpleWindow(display, root(), -10, -10, 1, 1, 0, 0, 0);
  XSelectInput(display, source, PropertyChangeMask);
  struct Destroy {
    Display* display;
    Window window;
    ~Destroy() { XDestroyWindow(display, window); XSync(display, False); }
  } destroy{display, source};

  // A server timestamp, which the selection and the drop carry: a property change gives one.
  const Atom stamp = atom("ORLITH_XDND_TIME");
  XChangeProperty(display, source, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
  XEvent event{};
  XWindowEvent(display, source, PropertyChangeMask, &event);
  const Time time = event.xproperty.time;

  const Atom selection = atom("XdndSelection");
  const Atom uri_list_type = atom("text/uri-list");
  const Atom copy = atom("XdndActionCopy");
  const std::string data = uri_list(paths);
  XSetSelectionOwner(display, selection, source, time);
  if (XGetSelectionOwner(display, selection) != source) return fail("could not own XdndSelection");

  const auto send = [&](const char* message, std::array<long, 5> items) {
    XEvent out{};
    out.xclient.type = ClientMessage;
    out.xclient.window = window;
    out.xclient.message_type = atom(message);
    out.xclient.format = 32;
    for (std::size_t i = 0; i < items.size(); ++i) out.xclient.data.l[i] = items[i];
    XSendEvent(display, window, False, NoEventMask, &out);
    XFlush(display);
  };
  // Waits for a client message of the given type to the source, handing the data to every
  // request for it meanwhile (a target may ask for it as soon as the drag enters).
  const auto await = [&](const char* message) -> Result<XClientMessageEvent> {
    const Atom wanted = atom(message);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
      if (XPending(display) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XNextEvent(display, &event);
      if (event.type == ClientMessage && event.xclient.window == source && event.xclient.message_type == wanted) {
        return event.xclient;
      }
      if (event.type == SelectionRequest && event.xselectionrequest.selection == selection) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent answer{};
        answer.xselection.type = SelectionNotify;
        answer.xselection.requestor = request.requestor;
        answer.xselection.selection = request.selection;
        answer.xselection.target = request.target;
        answer.xselection.time = request.time;
        answer.xselection.property = None;
        if (request.target == uri_list_type && request.property != None) {
          XChangeProperty(display, request.requestor, request.property, uri_list_type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
          answer.xselection.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &answer);
        XFlush(display);
      }
    }
    return fail(std::string("no ") + message + " from " + window_name(window) + " within 10 s");
  };

  send("XdndEnter", {static_cast<long>(source), version << 24, static_cast<long>(uri_list_type), 0, 0});
  for (const auto& [x, y] : points) {
    const long root_point = (static_cast<long>(origin_x + x) << 16) | ((origin_y + y) & 0xFFFF);
    send("XdndPosition", {static_cast<long>(source), 0, root_point, static_cast<long>(time), static_cast<long>(copy)});
    auto status = await("XdndStatus");
    if (!status) return std::unexpected(status.error());
    if ((status->data.l[1] & 1) == 0) {
      send("XdndLeave", {static_cast<long>(source), 0, 0, 0, 0});
      return fail(window_name(window) + " refused the files at " + std::to_string(x) + "," + std::to_string(y));
    }
  }
  if (end == DragEnd::Leave) {
    send("XdndLeave", {static_cast<long>(source), 0, 0, 0, 0});
    return end_requests("dragging over " + window_name(window));
  }
  send("XdndDrop", {static_cast<long>(source), 0, static_cast<long>(time), 0, 0});
  auto finished = await("XdndFinished");
  if (!finished) return std::unexpected(finished.error());
  if ((finished->data.l[1] & 1) == 0) return fail(window_name(window) + " did not take the drop");
  return end_requests("dropping on " + window_name(window));
}

}  // namespace orlith::e2e
