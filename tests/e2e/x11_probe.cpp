// orlith-x11-probe: looks at and acts on the shell's window from outside, as a user and a window
// manager would, for the end-to-end tests. Each command prints one JSON object on stdout.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <X11/keysym.h>

#include "json_text.hpp"
#include "png_writer.hpp"
#include "rgb_image.hpp"
#include "x11_connection.hpp"

namespace {

using orlith::Result;
using orlith::fail;
namespace e2e = orlith::e2e;

// Goes to stderr with exit code 2 whenever parse_request refuses the arguments. Names, operand
// counts and order are repeated by hand there, so change both together.
constexpr const char* kUsage =
    "usage: orlith-x11-probe COMMAND ...\n"
    "  wait-window --pid PID [--timeout-ms N]\n"
    "  windows PID        every window of the process a person can close\n"
    "  info ID\n"
    "  resize ID WIDTH HEIGHT\n"
    "  close ID\n"
    "  screenshot ID|root OUT.png\n"
    "  count-colour ID|root #rrggbb\n"
    "  cursor\n"
    "  warp X Y\n"
    "  key COMBO          e.g. ctrl+shift+e (XTEST)\n"
    "  click X Y [COUNT [BUTTON]]  clicks at a root point, 2 for a double click; the left\n"
    "                     button unless named (8 back, 9 forward) (XTEST)\n"
    "  wm ID|root         what the window manager shows and keeps of the window\n"
    "  icon ID SIZE       the SIZE px image of the window's _NET_WM_ICON, as AARRGGBB hex\n"
    "  wm-state ID add|remove|toggle STATE [STATE]   e.g. _NET_WM_STATE_MAXIMIZED_VERT\n"
    "  wm-resize ID WIDTH HEIGHT   a resize asked of the window manager\n"
    "  drag ID drop|leave X,Y[/X,Y...] PATH...   files dragged from an XDND source over\n"
    "                     the window's points, then dropped at the last one or taken away\n"
    "Window ids are decimal. The display is $DISPLAY.\n";

// Used when --timeout-ms is absent.
constexpr long kDefaultTimeoutMs = 10000;
// The pause between two searches of wait-window, and so roughly how late a new window may be
// noticed.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
// Limits only the list in a screenshot's answer; distinct_colours still counts them all.
constexpr std::size_t kTopColours = 16;
// The core protocol carries sizes and positions as 16-bit fields.
constexpr long kMaxEdge = 32767;

// An absent window means the root.
using Target = std::optional<Window>;

// Each command has a type of its own, even where the fields are the same as in Resize and
// WmResize, because the type alone selects the Runner overload. The pid of 0 is a placeholder:
// parse_wait_window gives no request without a real one.
struct WaitWindow {
  unsigned long pid = 0;
  long timeout_ms = kDefaultTimeoutMs;
};
struct Windows {
  unsigned long pid = 0;
};
struct Info {
  Window window = None;
};
struct Resize {
  Window window = None;
  unsigned width = 0;
  unsigned height = 0;
};
struct Close {
  Window window = None;
};
struct Screenshot {
  // Empty for the root, which Runner resolves once a connection exists; parsing needs no X server.
  Target target;
  std::string path;
};
struct CountColour {
  Target target;
  e2e::Rgb colour = 0;
};
struct Cursor {};
struct Warp {
  int x = 0;
  int y = 0;
};
struct Keys {
  // In the order they are pressed, so modifiers come first.
  std::vector<KeySym> keys;
};
struct Click {
  int x = 0;
  int y = 0;
  unsigned count = 1;
  unsigned button = 1;
};
struct WmRead {
  Target target;
};
struct IconRead {
  Window window = None;
  unsigned size = 0;
};
struct WmState {
  Window window = None;
  e2e::StateAction action = e2e::StateAction::Add;
  // Atom names as typed; parsing doesn't check them.
  std::vector<std::string> states;
};
struct WmResize {
  Window window = None;
  unsigned width = 0;
  unsigned height = 0;
};
struct Drag {
  Window window = None;
  e2e::DragEnd end = e2e::DragEnd::Drop;
  // Never empty after parsing, so there is a last point to drop at.
  std::vector<std::pair<int, int>> points;
  std::vector<std::string> paths;
};
using Request = std::variant<WaitWindow, Windows, Info, Resize, Close, Screenshot, CountColour, Cursor, Warp, Keys, Click,
                             WmRead, IconRead, WmState, WmResize, Drag>;

// "ctrl+shift+e": modifier names, then one key by its X name ("e", "F5", "Return").
std::optional<Keys> parse_keys(std::string_view combo) {
  // For "ctrl+shift+e" the passes take "ctrl", "shift" and "e", leaving "shift+e", "e" and
  // nothing. Modifiers aren't treated apart from other keys: their position in the text alone
  // makes them go down first.
  Keys keys;
  while (!combo.empty()) {
    const auto plus = combo.find('+');
    // Copied into a string because XStringToKeysym needs a terminated one and a piece of the
    // argument isn't. Without a plus, find returns npos and substr takes all that is left.
    const std::string name(combo.substr(0, plus));
    combo = plus == std::string_view::npos ? std::string_view{} : combo.substr(plus + 1);
    KeySym key = NoSymbol;
    if (name == "ctrl") key = XK_Control_L;
    else if (name == "shift") key = XK_Shift_L;
    else if (name == "alt") key = XK_Alt_L;
    else key = XStringToKeysym(name.c_str());
    // One unknown name refuses the whole combination, so no part of it is ever typed.
    if (key == NoSymbol) return std::nullopt;
    keys.keys.push_back(key);
  }
  if (keys.keys.empty()) return std::nullopt;
  return keys;
}

// A whole decimal number within [low, high]; spaces and trailing text are refused.
template <class T>
std::optional<T> parse_number(std::string_view text, T low, T high) {
  T value{};
  const auto* end = text.data() + text.size();
  // from_chars skips no spaces and takes no leading plus. It also reports a number too big for T
  // as an error, so nothing wraps around before the range check.
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The comparison with `end` is what refuses trailing text: "12px" parses as 12 but stops at the
  // p. An empty text already fails in from_chars.
  if (error != std::errc() || stop != end || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// 0 is None in X, and resource ids fit in 32 bits although Window is an unsigned long, hence the
// limits.
std::optional<Window> parse_window(std::string_view text) {
  return parse_number<Window>(text, 1, std::numeric_limits<std::uint32_t>::max());
}

// Two levels of optional: the outer one is empty for bad text, the inner one for the root. Callers
// must test the outer before they use the inner.
std::optional<Target> parse_target(std::string_view text) {
  // Target{} is an empty target inside a filled result. Returning std::nullopt here would mean bad
  // text instead.
  if (text == "root") return Target{};
  if (auto window = parse_window(text)) return Target{*window};
  return std::nullopt;
}

// The command name is still in args[0], so complete pairs make an odd count: "wait-window --pid
// 42" has 3 entries. Refusing even counts also keeps args[i + 1] in range in the loop below.
std::optional<WaitWindow> parse_wait_window(const std::vector<std::string_view>& args) {
  WaitWindow request;
  bool have_pid = false;
  // Options come in name/value pairs, in any order.
  if (args.size() % 2 == 0) return std::nullopt;
  // An option given twice keeps its last value.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (args[i] == "--pid") {
      auto pid = parse_number<unsigned long>(args[i + 1], 1, std::numeric_limits<std::uint32_t>::max());
      if (!pid) return std::nullopt;
      request.pid = *pid;
      have_pid = true;
    } else if (args[i] == "--timeout-ms") {
      // 0 is allowed and means a single look without waiting.
      auto timeout = parse_number<long>(args[i + 1], 0, std::numeric_limits<int>::max());
      if (!timeout) return std::nullopt;
      request.timeout_ms = *timeout;
    } else {
      return std::nullopt;
    }
  }
  // The timeout has a default, but there is no sensible one for the process.
  if (!have_pid) return std::nullopt;
  return request;
}

// "10,20/30,40": window points the drag passes over.
std::optional<std::vector<std::pair<int, int>>> parse_points(std::string_view text) {
  // "10,20/30,40" is cut at the slash into "10,20" and then "30,40", giving (10, 20) and (30, 40).
  // A single bad point refuses the whole list.
  std::vector<std::pair<int, int>> points;
  while (!text.empty()) {
    const auto slash = text.find('/');
    const std::string_view point = text.substr(0, slash);
    text = slash == std::string_view::npos ? std::string_view{} : text.substr(slash + 1);
    const auto comma = point.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    // Negative values are accepted, so a point may lie to the left of or above the window.
    auto x = parse_number<int>(point.substr(0, comma), -kMaxEdge, kMaxEdge);
    auto y = parse_number<int>(point.substr(comma + 1), -kMaxEdge, kMaxEdge);
    if (!x || !y) return std::nullopt;
    points.emplace_back(*x, *y);
  }
  if (points.empty()) return std::nullopt;
  return points;
}

std::optional<e2e::StateAction> parse_state_action(std::string_view text) {
  if (text == "add") return e2e::StateAction::Add;
  if (text == "remove") return e2e::StateAction::Remove;
  if (text == "toggle") return e2e::StateAction::Toggle;
  return std::nullopt;
}

// An unknown command, a wrong number of operands and a bad value all end at the same nullopt, and
// so in the usage text. The operand count is tested in each condition before args is indexed,
// which is what keeps those accesses in range.
std::optional<Request> parse_request(const std::vector<std::string_view>& args) {
  if (args.empty()) return std::nullopt;
  const std::string_view command = args[0];
  const std::size_t operands = args.size() - 1;
  if (command == "wait-window") {
    // No operand count here, as parse_wait_window checks the number of arguments itself.
    if (auto request = parse_wait_window(args)) return Request{*request};
  } else if (command == "windows" && operands == 1) {
    if (auto pid = parse_number<unsigned long>(args[1], 1, std::numeric_limits<std::uint32_t>::max()))
      return Request{Windows{*pid}};
  } else if (command == "info" && operands == 1) {
    if (auto window = parse_window(args[1])) return Request{Info{*window}};
  } else if (command == "resize" && operands == 3) {
    auto window = parse_window(args[1]);
    // Zero is refused along with negative sizes, since X windows can't have an empty side.
    auto width = parse_number<unsigned>(args[2], 1, kMaxEdge);
    auto height = parse_number<unsigned>(args[3], 1, kMaxEdge);
    if (window && width && height) return Request{Resize{*window, *width, *height}};
  } else if (command == "close" && operands == 1) {
    if (auto window = parse_window(args[1])) return Request{Close{*window}};
  } else if (command == "screenshot" && operands == 2) {
    // The path is checked only for being non-empty; whether it can be written shows when the image
    // is saved.
    if (auto target = parse_target(args[1]); target && !args[2].empty()) {
      return Request{Screenshot{*target, std::string(args[2])}};
    }
  } else if (command == "count-colour" && operands == 2) {
    auto target = parse_target(args[1]);
    auto colour = e2e::parse_hex_colour(args[2]);
    if (target && colour) return Request{CountColour{*target, *colour}};
  } else if (command == "cursor" && operands == 0) {
    return Request{Cursor{}};
  } else if (command == "warp" && operands == 2) {
    auto x = parse_number<int>(args[1], -kMaxEdge, kMaxEdge);
    auto y = parse_number<int>(args[2], -kMaxEdge, kMaxEdge);
    if (x && y) return Request{Warp{*x, *y}};
  } else if (command == "key" && operands == 1) {
    if (auto keys = parse_keys(args[1])) return Request{*keys};
  } else if (command == "click" && (operands >= 2 && operands <= 4)) {
    auto x = parse_number<int>(args[1], -kMaxEdge, kMaxEdge);
    auto y = parse_number<int>(args[2], -kMaxEdge, kMaxEdge);
    // A missing operand becomes a filled optional, so one test below covers both given and
    // defaulted values. "click 5 5 2" means two clicks with button 1; naming a button requires the
    // count before it.
    auto count = operands >= 3 ? parse_number<unsigned>(args[3], 1, 3) : std::optional<unsigned>(1);
    auto button = operands == 4 ? parse_number<unsigned>(args[4], 1, 9) : std::optional<unsigned>(1);
    if (x && y && count && button) return Request{Click{*x, *y, *count, *button}};
  } else if (command == "wm" && operands == 1) {
    if (auto target = parse_target(args[1])) return Request{WmRead{*target}};
  } else if (command == "icon" && operands == 2) {
    auto window = parse_window(args[1]);
    auto size = parse_number<unsigned>(args[2], 1, 4096);
    if (window && size) return Request{IconRead{*window, *size}};
  } else if (command == "wm-state" && (operands == 3 || operands == 4)) {
    auto window = parse_window(args[1]);
    auto action = parse_state_action(args[2]);
    if (window && action) {
      // Everything after the action is a state name; the condition above lets through one or two.
      return Request{WmState{*window, *action, std::vector<std::string>(args.begin() + 3, args.end())}};
    }
  } else if (command == "wm-resize" && operands == 3) {
    auto window = parse_window(args[1]);
    auto width = parse_number<unsigned>(args[2], 1, kMaxEdge);
    auto height = parse_number<unsigned>(args[3], 1, kMaxEdge);
    if (window && width && height) return Request{WmResize{*window, *width, *height}};
  } else if (command == "drag" && operands >= 4) {
    // At least four operands: the window, drop or leave, the points and one path. Further
    // arguments are further paths.
    auto window = parse_window(args[1]);
    auto points = parse_points(args[3]);
    const bool drop = args[2] == "drop";
    // `drop` is also false for a misspelt word, so "leave" has to be matched explicitly or any
    // other word would pass for it.
    if (window && points && (drop || args[2] == "leave")) {
      return Request{Drag{*window, drop ? e2e::DragEnd::Drop : e2e::DragEnd::Leave, *points,
                          std::vector<std::string>(args.begin() + 4, args.end())}};
    }
  }
  return std::nullopt;
}

// Produces JSON text and not a plain value, so it belongs in JsonObject::raw; text() would put
// quotes around it.
std::string optional_number(const std::optional<int>& value) {
  return value ? std::to_string(*value) : std::string("null");
}

// Commands that only act answer {"ok": true}.
Result<std::string> ok_or_error(const Result<void>& done) {
  // The error is passed on unchanged, and main prints it to stderr instead of an answer.
  if (!done) return std::unexpected(done.error());
  return e2e::JsonObject().boolean("ok", true).str();
}

// The visitor main applies to the parsed request: each overload performs one command and returns
// its complete JSON line or an error. A new alternative in Request doesn't compile until it has an
// overload here.
class Runner {
 public:
  explicit Runner(const e2e::X11Connection& x11) : m_x11(x11) {}

  Result<std::string> operator()(const WaitWindow& request) const {
    // A steady clock, so setting the system time during the wait neither shortens nor extends it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(request.timeout_ms);
    while (true) {
      if (auto window = m_x11.find_top_level(request.pid)) {
        return e2e::JsonObject().number("window", *window).str();
      }
      // Tested after the search, so even a timeout of 0 looks once. With 50 ms and quick searches
      // the looks come at about 0, 20, 40 and 60 ms, and the last one gives up.
      if (std::chrono::steady_clock::now() >= deadline) {
        return fail("no viewable window of process " + std::to_string(request.pid) + " within " +
                    std::to_string(request.timeout_ms) + " ms");
      }
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  Result<std::string> operator()(const Windows& request) const {
    // The text starts as "[" with length 1, so a greater length means that an item is already
    // there and a comma is due. Ids 5 and 7 give "[5, 7]"; having no windows gives "[]" and isn't
    // an error.
    std::string list = "[";
    for (const Window window : m_x11.top_levels(request.pid))
      list += (list.size() > 1 ? ", " : "") + std::to_string(window);
    return e2e::JsonObject().raw("windows", list + "]").str();
  }

  Result<std::string> operator()(const Info& request) const {
    auto info = m_x11.info(request.window);
    if (!info) return std::unexpected(info.error());
    e2e::JsonObject json;
    // null means that the window has no readable title, while an empty title prints as an empty
    // string.
    if (info->title) {
      json.text("title", *info->title);
    } else {
      json.null("title");
    }
    // The size limits are null when the window's hints don't set them, which a test can tell apart
    // from a limit of 0.
    return json.number("x", info->x)
        .number("y", info->y)
        .number("width", info->width)
        .number("height", info->height)
        .raw("min_width", optional_number(info->min_width))
        .raw("min_height", optional_number(info->min_height))
        .raw("max_width", optional_number(info->max_width))
        .raw("max_height", optional_number(info->max_height))
        .boolean("viewable", info->viewable)
        .str();
  }

  Result<std::string> operator()(const Resize& request) const {
    return ok_or_error(m_x11.resize(request.window, request.width, request.height));
  }

  Result<std::string> operator()(const Close& request) const {
    return ok_or_error(m_x11.request_close(request.window));
  }

  Result<std::string> operator()(const Screenshot& request) const {
    // A window partly off the screen is cut, so the width and height reported below are those of
    // the image and may be smaller than what info gives.
    auto image = m_x11.capture(request.target.value_or(m_x11.root()));
    if (!image) return std::unexpected(image.error());
    // Saved before anything is measured; if that fails, the command fails and prints no
    // measurements.
    if (auto written = e2e::write_png(request.path, *image); !written) return std::unexpected(written.error());
    const auto histogram = e2e::colour_histogram(*image);
    std::string top = "[";
    // Builds pairs such as [["#ffffff", 5000], ["#000000", 12]], the most frequent first because
    // the histogram is already sorted.
    for (std::size_t i = 0; i < histogram.size() && i < kTopColours; ++i) {
      top += i == 0 ? "[" : ", [";
      top += e2e::json_string(e2e::hex_colour(histogram[i].colour)) + ", " + std::to_string(histogram[i].count) + "]";
    }
    top += "]";
    return e2e::JsonObject()
        .text("path", request.path)
        .number("width", image->width)
        .number("height", image->height)
        .number("distinct_colours", histogram.size())
        .raw("top_colours", top)
        .str();
  }

  Result<std::string> operator()(const CountColour& request) const {
    auto image = m_x11.capture(request.target.value_or(m_x11.root()));
    if (!image) return std::unexpected(image.error());
    // A colour that doesn't occur is a normal answer with count 0. The image size comes along so
    // the count can be judged as a share of the whole.
    return e2e::JsonObject()
        .text("colour", e2e::hex_colour(request.colour))
        .number("count", e2e::count_colour(*image, request.colour))
        .number("width", image->width)
        .number("height", image->height)
        .str();
  }

  Result<std::string> operator()(const Cursor&) const {
    auto position = m_x11.pointer();
    if (!position) return std::unexpected(position.error());
    return e2e::JsonObject().number("x", position->x).number("y", position->y).str();
  }

  Result<std::string> operator()(const Warp& request) const {
    return ok_or_error(m_x11.warp_pointer(request.x, request.y));
  }

  Result<std::string> operator()(const Keys& request) const { return ok_or_error(m_x11.press_keys(request.keys)); }

  Result<std::string> operator()(const Click& request) const {
    return ok_or_error(m_x11.click(request.x, request.y, request.count, request.button));
  }

  Result<std::string> operator()(const WmRead& request) const {
    auto view = m_x11.wm_view(request.target.value_or(m_x11.root()));
    if (!view) return std::unexpected(view.error());
    // Returns finished JSON, a quoted string or a bare null, which is why its results go through
    // raw.
    const auto optional_text = [](const std::optional<std::string>& text) {
      return text ? e2e::json_string(*text) : std::string("null");
    };
    std::string state = "[";
    for (const std::string& name : view->state) state += (state.size() > 1 ? ", " : "") + e2e::json_string(name);
    std::string extents = "[";
    for (const long extent : view->frame_extents) {
      extents += (extents.size() > 1 ? ", " : "") + std::to_string(extent);
    }
    // One [width, height] pair for each image, for example [[16, 16], [48, 48]].
    std::string icons = "[";
    for (const auto& [width, height] : view->icon_sizes) {
      icons += (icons.size() > 1 ? ", [" : "[") + std::to_string(width) + ", " + std::to_string(height) + "]";
    }
    return e2e::JsonObject()
        .raw("window_manager", optional_text(view->window_manager))
        .boolean("managed", view->managed)
        .raw("net_wm_name", optional_text(view->net_wm_name))
        .raw("state", state + "]")
        .raw("frame_extents", extents + "]")
        .raw("icon_sizes", icons + "]")
        .raw("wm_class", view->wm_class ? "[" + e2e::json_string(view->wm_class->first) + ", " +
                                              e2e::json_string(view->wm_class->second) + "]"
                                        : std::string("null"))
        .str();
  }

  Result<std::string> operator()(const IconRead& request) const {
    auto icon = m_x11.icon(request.window, request.size);
    if (!icon) return std::unexpected(icon.error());
    std::string hex;
    // Eight hex digits per pixel: a 16x16 icon has 256 pixels and makes 2048 characters.
    hex.reserve(icon->argb.size() * 8);
    // Eight digits and the terminating zero.
    char pixel[9];
    for (const std::uint32_t argb : icon->argb) {
      // Padding to eight digits keeps every pixel the same length, so a reader can cut the string
      // by position. Opaque red comes out as "ffff0000" and a zero pixel as "00000000".
      std::snprintf(pixel, sizeof pixel, "%08x", static_cast<unsigned>(argb));
      hex += pixel;
    }
    return e2e::JsonObject().number("width", icon->width).number("height", icon->height).text("argb", hex).str();
  }

  Result<std::string> operator()(const WmState& request) const {
    return ok_or_error(m_x11.change_state(request.window, request.action, request.states));
  }

  Result<std::string> operator()(const WmResize& request) const {
    return ok_or_error(m_x11.wm_resize(request.window, request.width, request.height));
  }

  Result<std::string> operator()(const Drag& request) const {
    return ok_or_error(m_x11.drag_files(request.window, request.points, request.paths, request.end));
  }

 private:
  // Borrowed, so the connection must outlive the runner; in main it does.
  const e2e::X11Connection& m_x11;
};

}  // namespace

// Exit codes are 0 for an answer on stdout, 1 for a command that failed and 2 for arguments that
// were refused. Messages go to stderr, so stdout carries nothing but JSON.
int main(int argc, char** argv) {
  // The views point into argv, which lasts as long as the program, so nothing needs copying.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // Parsed before connecting, so that wrong arguments get the usage text even without a display.
  const auto request = parse_request(args);
  if (!request) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  auto x11 = e2e::X11Connection::open();
  // Only the chosen branch is evaluated, so *x11 isn't touched if the connection failed; that
  // error then takes the same path as a failed command.
  Result<std::string> output = x11 ? std::visit(Runner(*x11), *request) : std::unexpected(x11.error());
  if (!output) {
    std::fprintf(stderr, "orlith-x11-probe: %s\n", output.error().message.c_str());
    return 1;
  }
  std::printf("%s\n", output->c_str());
  // printf may only have filled a buffer. Flushing here turns an answer that could not be written,
  // for example to a full disk, into a failure.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
