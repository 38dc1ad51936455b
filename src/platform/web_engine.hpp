#pragma once
// The web engine and its web views. Every call happens on the UI thread, except that a
// `SchemeResponder` may be completed later (still on the UI thread) after the handler returned.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "platform/geometry.hpp"
#include "platform/window_system.hpp"

namespace orlith {

// Runtimes older than this do not count as installed; the engine asks for no older one.
inline constexpr std::string_view kMinimumRuntimeVersion = "86.0.616.0";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::string body;  // bytes
};

struct HttpResponse {
  int status = 200;
  HeaderList headers;
  std::string body;  // bytes
};

// Completes one scheme request exactly once: with an answer, or without answering the page.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void respond(HttpResponse response) = 0;
  virtual void drop() = 0;
};

struct PageScript {
  std::string source;
  bool main_frame_only = true;
};

struct WebViewSettings {
  bool status_bar = false;
  bool dev_tools = false;
  bool zoom_control = false;
  bool scripts_enabled = true;
};

struct WebViewAttributes {
  std::string label;
  std::string url;  // empty or "about:blank": the web view stays empty
  std::string data_directory;
  std::string browser_args;
  std::optional<std::string> user_agent;
  WebViewSettings settings;
  std::vector<std::string> schemes;  // in registration order
  bool use_https_scheme = false;     // where a scheme S is reached at http(s)://S.localhost/
  std::vector<PageScript> scripts;   // in installation order
  bool drag_drop = true;
  // The answer on the shell's schemes to a request from a web view the shell did not create in
  // this profile (a window a page opened): the core's answer for a web view it does not know.
  HttpResponse unknown_view_answer;
};

// What a web view reports to the shell, on the UI thread.
class WebViewEventSink {
 public:
  virtual ~WebViewEventSink() = default;
  virtual void on_scheme_request(const std::string& scheme, HttpRequest request,
                                 std::shared_ptr<SchemeResponder> responder) = 0;
  // `text` is valid during the call only: the engine owns the message it posted.
  virtual void on_web_message(std::string_view text, const std::string& page_url) = 0;
  // Asked before the web view leaves for `url`; false keeps the current page.
  virtual bool on_navigation_starting(const std::string& url) = 0;
  // A new document has started in the web view (a navigation the page cannot survive, not one
  // within the same document), before any of its scripts run.
  virtual void on_document_started(const std::string& url) = 0;
  virtual void on_page_load(const std::string& url) = 0;
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual Result<void> evaluate_script(const std::string& script) = 0;
  virtual void navigate(const std::string& url) = 0;
  virtual std::string url() const = 0;
  // Position inside the window's client area, and size.
  virtual PhysicalRect bounds() const = 0;
};

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // The installed runtime's version text, or none.
  virtual std::optional<std::string> runtime_version() const = 0;
  virtual Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window,
                                                          const WebViewAttributes& attributes,
                                                          WebViewEventSink& sink) = 0;
};

}  // namespace orlith
