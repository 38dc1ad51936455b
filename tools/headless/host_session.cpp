#include "host_session.hpp"

#include <memory>

#include "base/base64.hpp"
#include "base/json_quick_reader.hpp"
#include "base/unicode.hpp"

namespace orlith::host {
namespace {

using headless::HeadlessWebView;
using headless::HeadlessWindow;

// The returned pointer refers into request, so it holds only as long as request does; a caller
// that needs the value later must copy it. A key whose value is null counts as present, so an id
// of null is accepted and echoed back.
Result<const Json*> member(const Json& request, const char* key) {
  auto it = request.find(key);
  if (it == request.end()) return fail(std::string("missing key ") + key);
  return &*it;
}

Result<std::string> text_member(const Json& request, const char* key) {
  auto value = member(request, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return fail(std::string(key) + " must be a text");
  return (*value)->get<std::string>();
}

// A missing key and a wrong type give the same message, built from where and key: "cursor" and "x"
// make "cursor.x must be a number".
Result<double> number_member(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return fail(where + "." + key + " must be a number");
  return it->get<double>();
}

// Reads the value as 64 bits first, so the limits of T are checked before the cast narrows it. A
// width of 4294967296 is one above the 32-bit unsigned maximum and fails as "size.width is out of
// range" instead of wrapping to 0. A number written as 3.0 parses as floating point and is refused
// too.
template <class T>
Result<T> integer_member(const Json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer())
    return fail(where + "." + key + " must be an integer");
  const auto value = it->get<std::int64_t>();
  // Brace initialisation rejects narrowing, so a T whose limits do not fit a signed 64-bit integer
  // fails to compile here.
  if (value < std::int64_t{std::numeric_limits<T>::min()} ||
      value > std::int64_t{std::numeric_limits<T>::max()})
    return fail(where + "." + key + " is out of range");
  return static_cast<T>(value);
}

Result<PhysicalSize> size_member(const Json& request, const char* key) {
  auto value = member(request, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) return fail(std::string(key) + " must be an object");
  auto w = integer_member<std::uint32_t>(**value, "width", key);
  if (!w) return std::unexpected(w.error());
  auto h = integer_member<std::uint32_t>(**value, "height", key);
  if (!h) return std::unexpected(h.error());
  return PhysicalSize{*w, *h};
}

Result<PhysicalPosition> position_member(const Json& request, const char* key) {
  auto value = member(request, key);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_object()) return fail(std::string(key) + " must be an object");
  auto x = integer_member<std::int32_t>(**value, "x", key);
  if (!x) return std::unexpected(x.error());
  auto y = integer_member<std::int32_t>(**value, "y", key);
  if (!y) return std::unexpected(y.error());
  return PhysicalPosition{*x, *y};
}

// Completes one `http` request exactly once; a request the shell lets go of unanswered is
// reported as dropped.
class HostResponder final : public SchemeResponder {
 public:
  HostResponder(Json id, HostOutput& output) : m_id(std::move(id)), m_output(output) {}
  ~HostResponder() override {
    if (!m_done) drop();
  }
  void respond(HttpResponse response) override {
    if (m_done) return;
    m_done = true;
    Json headers = Json::object();
    for (const auto& [name, value] : response.headers) headers[name] = value;
    Json line{{"op", "http_answer"}, {"id", m_id}, {"status", response.status}, {"headers", headers}};
    std::string encoded = base64_encode(response.body);
    if (is_valid_utf8(response.body)) line["body"] = std::move(response.body);
    line["bodyBase64"] = std::move(encoded);
    m_output.write(line);
  }
  void drop() override {
    if (m_done) return;
    m_done = true;
    m_output.write(Json{{"op", "http_dropped"}, {"id", m_id}});
  }

 private:
  Json m_id;
  HostOutput& m_output;
  bool m_done = false;
};

// "http://ipc.localhost/x" -> "ipc"; custom schemes are reached at S.localhost on Windows.
std::optional<std::string> scheme_of(const std::string& url) {
  const auto start = url.find("://");
  if (start == std::string::npos) return std::nullopt;
  const auto host_start = start + 3;
  const auto host_end = url.find_first_of("/?#:", host_start);
  const std::string host = url.substr(host_start, host_end == std::string::npos ? url.npos : host_end - host_start);
  static constexpr std::string_view kSuffix = ".localhost";
  // The host must be longer than the 10-character suffix, so "localhost" and ".localhost" give no
  // scheme. For the 13 characters of "ipc.localhost", 13 - 10 leaves the 3 of "ipc".
  if (host.size() <= kSuffix.size() || host.compare(host.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
    return std::nullopt;
  return host.substr(0, host.size() - kSuffix.size());
}

Result<HeadlessWebView*> webview_member(headless::HeadlessPlatform& machine, const Json& request) {
  auto label = text_member(request, "webview");
  if (!label) return std::unexpected(label.error());
  HeadlessWebView* webview = machine.engine().find_webview(*label);
  if (!webview) return fail("no web view labelled " + *label);
  return webview;
}

}  // namespace

HostSession::HostSession(headless::HeadlessPlatform& machine, HostOutput& output)
    : m_machine(machine), m_output(output) {}

void HostSession::take(std::function<void()> input) {
  if (m_sync_outstanding) {
    m_held.push_back(std::move(input));
    return;
  }
  input();
}

// Runs held inputs in arrival order until one of them is itself a sync, which sets the flag again
// and stops the loop. With "sync A, http, sync B, navigate", answering A runs the http and starts
// B, while navigate stays queued until B is answered.
void HostSession::release_held_inputs() {
  while (!m_sync_outstanding && !m_held.empty()) {
    auto input = std::move(m_held.front());
    m_held.pop_front();
    input();
  }
}

void HostSession::handle_line(std::size_t line_number, std::string text) {
  take([this, line_number, text = std::move(text)] { run_line(line_number, text); });
}

void HostSession::run_line(std::size_t line_number, const std::string& text) {
  // Lines can carry a page's call of many megabytes. The shell's quick reader builds the same
  // value as the library, several times faster; it leaves anything unusual to the library.
  constexpr std::size_t kQuickDepth = 512;
  auto quick = read_json_quickly(text, kQuickDepth);
  Json request = quick ? std::move(*quick) : Json::parse(text, nullptr, false);
  if (request.is_discarded() || !request.is_object()) {
    m_output.error(line_number, "the line is not a JSON object");
    return;
  }
  if (auto ok = dispatch(line_number, request); !ok) m_output.error(line_number, ok.error().message);
}

Result<void> HostSession::dispatch(std::size_t, const Json& request) {
  auto op = text_member(request, "op");
  if (!op) return std::unexpected(op.error());
  if (*op == "http") return op_http(request);
  if (*op == "navigate") return op_navigate(request);
  if (*op == "window") return op_window(request);
  if (*op == "cursor") return op_cursor(request);
  if (*op == "sync") return op_sync(request);
  if (*op == "message") return op_message(request);
  if (*op == "menu_activate") {
    auto id = text_member(request, "id");
    if (!id) return std::unexpected(id.error());
    m_machine.menus().activate(*id);
    return {};
  }
  return fail("unknown op " + *op);
}

Result<void> HostSession::op_http(const Json& request) {
  auto id = member(request, "id");
  if (!id) return std::unexpected(id.error());
  auto webview = webview_member(m_machine, request);
  if (!webview) return std::unexpected(webview.error());
  auto method = text_member(request, "method");
  if (!method) return std::unexpected(method.error());
  auto url = text_member(request, "url");
  if (!url) return std::unexpected(url.error());

  HttpRequest http{.method = *method, .url = *url};
  if (auto headers = request.find("headers"); headers != request.end()) {
    if (!headers->is_object()) return fail("headers must be an object of texts");
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return fail("header " + name + " must be a text");
      http.headers.emplace_back(name, value.get<std::string>());
    }
  }
  // When both keys are present bodyBase64 wins and body is not even checked.
  if (request.contains("bodyBase64")) {
    auto encoded = text_member(request, "bodyBase64");
    if (!encoded) return std::unexpected(encoded.error());
    auto decoded = base64_decode(*encoded);
    if (!decoded) return fail("bodyBase64 is not base64");
    http.body = std::move(*decoded);
  } else if (request.contains("body")) {
    auto body = text_member(request, "body");
    if (!body) return std::unexpected(body.error());
    http.body = std::move(*body);
  }

  const auto scheme = scheme_of(*url);
  if (!scheme || !(*webview)->has_scheme(*scheme))
    return fail("the web view has no scheme handler for " + *url);
  // Created only after the last check has passed: a responder destroyed unanswered writes
  // http_dropped, so an earlier one would add that line to the error. If the sink keeps no copy of
  // the pointer, the drop is reported as this function returns.
  auto responder = std::make_shared<HostResponder>(**id, m_output);
  (*webview)->sink().on_scheme_request(*scheme, std::move(http), responder);
  return {};
}

Result<void> HostSession::op_message(const Json& request) {
  auto webview = webview_member(m_machine, request);
  if (!webview) return std::unexpected(webview.error());
  auto text = text_member(request, "text");
  if (!text) return std::unexpected(text.error());
  // The message counts as sent from the web view's current address unless the line names another
  // one.
  std::string url = (*webview)->url();
  if (request.contains("url")) {
    auto given = text_member(request, "url");
    if (!given) return std::unexpected(given.error());
    url = *given;
  }
  (*webview)->sink().on_web_message(*text, url);
  return {};
}

Result<void> HostSession::op_navigate(const Json& request) {
  auto webview = webview_member(m_machine, request);
  if (!webview) return std::unexpected(webview.error());
  auto url = text_member(request, "url");
  if (!url) return std::unexpected(url.error());
  (*webview)->page_navigates(*url);
  return {};
}

Result<void> HostSession::op_window(const Json& request) {
  auto label = text_member(request, "label");
  if (!label) return std::unexpected(label.error());
  auto event = text_member(request, "event");
  if (!event) return std::unexpected(event.error());
  HeadlessWindow* window = m_machine.windows().find_window(*label);
  if (!window) return fail("no window labelled " + *label);

  if (*event == "close") {
    window->user_close();
  } else if (*event == "resize") {
    auto size = size_member(request, "size");
    if (!size) return std::unexpected(size.error());
    window->user_resize(*size);
  } else if (*event == "move") {
    auto position = position_member(request, "position");
    if (!position) return std::unexpected(position.error());
    window->user_move(*position);
  } else if (*event == "focus" || *event == "blur") {
    window->user_focus(*event == "focus");
  } else if (*event == "minimize") {
    window->user_minimize();
  } else if (*event == "maximize") {
    window->user_maximize(true);
  } else if (*event == "restore") {
    window->user_restore();
  } else if (*event == "scale") {
    auto scale = number_member(request, "scaleFactor", "window");
    if (!scale || *scale <= 0) return fail("scaleFactor must be a positive number");
    auto size = size_member(request, "size");
    if (!size) return std::unexpected(size.error());
    window->user_scale(*scale, *size);
  } else if (*event == "theme") {
    auto theme = text_member(request, "theme");
    if (!theme || (*theme != "light" && *theme != "dark")) return fail("theme must be \"light\" or \"dark\"");
    const SystemTheme system = *theme == "dark" ? SystemTheme::Dark : SystemTheme::Light;
    m_machine.windows().set_theme(system);
    window->user_theme(m_machine.windows().system_theme());
  } else if (*event == "drag") {
    auto phase = text_member(request, "drag");
    if (!phase) return std::unexpected(phase.error());
    FileDrag drag;
    if (*phase == "enter") drag.phase = DragPhase::Enter;
    else if (*phase == "over") drag.phase = DragPhase::Over;
    else if (*phase == "drop") drag.phase = DragPhase::Drop;
    else if (*phase == "leave") drag.phase = DragPhase::Leave;
    else return fail("drag must be enter, over, drop or leave");
    if (auto paths = request.find("paths"); paths != request.end()) {
      if (!paths->is_array()) return fail("paths must be a list of texts");
      for (const auto& p : *paths) {
        if (!p.is_string()) return fail("paths must be a list of texts");
        drag.paths.push_back(p.get<std::string>());
      }
    }
    if (request.contains("position")) {
      auto position = position_member(request, "position");
      if (!position) return std::unexpected(position.error());
      drag.position = *position;
    }
    window->user_drag(drag);
  } else {
    return fail("unknown window event " + *event);
  }
  // Closing may have destroyed the window (window_destroyed says so): it is looked up afresh.
  if (HeadlessWindow* still = m_machine.windows().find_window(*label)) report_window(*still);
  return {};
}

// The window as the event left it, so that whoever drives the host sees the state the shell's
// answers give from now on without asking through a page.
void HostSession::report_window(const HeadlessWindow& window) {
  m_output.write(Json{{"op", "window_reported"},
                      {"label", window.label()},
                      {"maximized", window.is_maximized()},
                      {"minimized", window.is_minimized()},
                      {"visible", window.is_visible()},
                      {"scaleFactor", window.scale_factor()},
                      {"innerPosition", headless::position_json(window.inner_position())},
                      {"innerSize", headless::size_json(window.inner_size())},
                      {"outerPosition", headless::position_json(window.outer_position())},
                      {"outerSize", headless::size_json(window.outer_size())}});
}

Result<void> HostSession::op_cursor(const Json& request) {
  auto x = number_member(request, "x", "cursor");
  if (!x) return std::unexpected(x.error());
  auto y = number_member(request, "y", "cursor");
  if (!y) return std::unexpected(y.error());
  m_machine.windows().set_cursor({*x, *y});
  return {};
}

Result<void> HostSession::op_sync(const Json& request) {
  auto id = member(request, "id");
  if (!id) return std::unexpected(id.error());
  // Set before the callback is registered: if the loop ran the callback at once, setting the flag
  // afterwards would leave it on and hold back the lines that follow.
  m_sync_outstanding = true;
  m_machine.loop().when_idle([this, id = **id] {
    // The answer is written before the held lines are released, so their output comes after it.
    // The id was copied into the callback because request may be gone by then.
    m_output.write(Json{{"op", "synced"}, {"id", id}});
    m_sync_outstanding = false;
    release_held_inputs();
  });
  return {};
}

// Goes through take like any line, so an open sync and the lines held behind it come before the
// windows are destroyed.
void HostSession::end_of_input() {
  // Whatever earlier lines started finishes first.
  take([this] { m_machine.loop().when_idle([this] { destroy_all_windows(); }); });
}

void HostSession::destroy_all_windows() {
  // The list is taken before anything is destroyed, and the test below looks at that same list:
  // exit(0) is called here only if there were no windows to begin with.
  auto windows = m_machine.windows().live_windows();
  for (HeadlessWindow* window : windows) window->destroy();
  // With no window left to end it, the loop ends here.
  if (windows.empty()) m_machine.loop().exit(0);
}

}  // namespace orlith::host
