// The whole stand-in shell in its GTK window, plus two bare channels through the same web
// engine that do nothing but answer: a custom scheme "bare" answered at once with the shell's
// own answer, and posted messages "bare:<id>:..." answered by evaluating a script. The round-trip page measures
// an invoke against these bare round trips on the same transport, in the same run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "bridge/ipc_request.hpp"
#include "config/site.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace {

using namespace orlith;

// Passes everything to the shell's own sink except the bare channels, which it answers itself.
class BareRelay final : public WebViewEventSink {
 public:
  explicit BareRelay(WebViewEventSink& shell) : m_shell(shell) {}
  void attach(WebView* view) { m_view = view; }

  void on_scheme_request(const std::string& scheme, HttpRequest request,
                         std::shared_ptr<SchemeResponder> responder) override {
    if (scheme != "bare") return m_shell.on_scheme_request(scheme, std::move(request), std::move(responder));
    // The same answer, headers and all, that the shell gives plugin:app|name.
    static const HttpResponse answer = ipc_answer_response(JsonSuccess{"\"Orlith\""});
    responder->respond(answer);
  }
  void on_web_message(const std::string& text, const std::string& page_url) override {
    if (!text.starts_with("bare:")) return m_shell.on_web_message(text, page_url);
    // "bare:<id>:<anything>": only the id is read; the rest is there for its length.
    const std::string id = text.substr(5, text.find(':', 5) - 5);
    if (m_view && !id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
      (void)m_view->evaluate_script("window.__bareAnswer(" + id + ", \"Orlith\")");
  }
  bool on_navigation_starting(const std::string& url) override { return m_shell.on_navigation_starting(url); }
  void on_page_load(const std::string& url) override { m_shell.on_page_load(url); }
  void on_document_started(const std::string& url) override { m_shell.on_document_started(url); }

 private:
  WebViewEventSink& m_shell;
  WebView* m_view = nullptr;
};

class EngineWithBareChannels final : public WebEngine {
 public:
  explicit EngineWithBareChannels(WebEngine& engine) : m_engine(engine) {}
  std::optional<std::string> runtime_version() const override { return m_engine.runtime_version(); }
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override {
    WebViewAttributes with_bare = attributes;
    with_bare.schemes.push_back("bare");
    auto relay = std::make_unique<BareRelay>(sink);
    auto view = m_engine.create_webview(window, with_bare, *relay);
    if (view) relay->attach(view->get());
    m_relays.push_back(std::move(relay));
    return view;
  }

 private:
  WebEngine& m_engine;
  std::vector<std::unique_ptr<BareRelay>> m_relays;
};

}  // namespace

int main() {
  auto desktop =
      gtk::GtkPlatform::create(gtk::GtkPlatformOptions::for_site(app_host(), app_host_extra_certificate()));
  if (!desktop) {
    std::fprintf(stderr, "%s\n", desktop.error().message.c_str());
    return 1;
  }
  Platform& real = (*desktop)->platform();
  EngineWithBareChannels engine(real.engine);
  Platform platform{real.loop, real.windows, engine, real.os, real.traits, real.menus};
  const int status = run_shell(platform);
  std::fflush(stdout);
  std::_Exit(status);
}
