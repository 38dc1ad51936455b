// The whole stand-in shell in its GTK window, plus the bare channels of bare_exchanges.hpp
// through the same web engine: a custom scheme "bare" and posted messages "bare:...", answered
// with nothing of the shell in between. The round-trip page measures each call against its bare
// twin on the same transport, in the same run.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.hpp"
#include "bare_exchanges.hpp"
#include "bridge/bridge_scripts.hpp"
#include "config/site.hpp"
#include "platform/gtk/gtk_platform.hpp"
#include "window/script_list.hpp"

namespace {

using namespace orlith;

// The page scripts every page of the shell gets (the family scripts aside), as the bare `bridge`
// mode hands them out: the page then runs them on a stand-in window whose messages go to the
// bare channel, which times the shell's page side without its native side. The key is a
// stand-in of the real one's length.
std::string page_bridge_scripts(std::string_view os_name) {
  auto posting = render_posting_script(os_name, "bench-stand-in-key-0");
  if (!posting) return {};
  auto scripts = build_script_list(
      {.posting_script = std::move(*posting), .window_label = "main", .webview_label = "main", .os_name = os_name});
  std::string joined;
  if (!scripts) return joined;
  for (const PageScript& script : *scripts) joined += script.source + ";\n";
  return joined;
}

// Passes everything to the shell's own sink except the bare channels, which it answers itself.
class BareRelay final : public WebViewEventSink {
 public:
  BareRelay(WebViewEventSink& shell, std::string bridge_script) : m_shell(shell) {
    m_bare.set_bridge_script(std::move(bridge_script));
  }
  void attach(WebView* view) { m_view = view; }

  void on_scheme_request(const std::string& scheme, HttpRequest request,
                         std::shared_ptr<SchemeResponder> responder) override {
    if (scheme != "bare") return m_shell.on_scheme_request(scheme, std::move(request), std::move(responder));
    auto exchange = m_bare.on_request(request.method, request.url, std::move(request.body));
    evaluate(exchange.scripts);
    responder->respond(HttpResponse{exchange.answer.status, std::move(exchange.answer.headers),
                                    std::move(exchange.answer.body)});
  }
  void on_web_message(std::string_view text, const std::string& page_url) override {
    auto scripts = m_bare.on_message(text);
    if (!scripts) return m_shell.on_web_message(text, page_url);
    evaluate(*scripts);
  }
  bool on_navigation_starting(const std::string& url) override { return m_shell.on_navigation_starting(url); }
  void on_page_load(const std::string& url) override { m_shell.on_page_load(url); }
  void on_document_started(const std::string& url) override { m_shell.on_document_started(url); }

 private:
  void evaluate(const std::vector<std::string>& scripts) {
    if (!m_view) return;
    for (const std::string& script : scripts) (void)m_view->evaluate_script(script);
  }

  WebViewEventSink& m_shell;
  WebView* m_view = nullptr;
  bare::BareExchanges m_bare;
};

class EngineWithBareChannels final : public WebEngine {
 public:
  EngineWithBareChannels(WebEngine& engine, std::string_view os_name)
      : m_engine(engine), m_bridge_script(page_bridge_scripts(os_name)) {}
  std::optional<std::string> runtime_version() const override { return m_engine.runtime_version(); }
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window, const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override {
    WebViewAttributes with_bare = attributes;
    with_bare.schemes.push_back("bare");
    auto relay = std::make_unique<BareRelay>(sink, m_bridge_script);
    auto view = m_engine.create_webview(window, with_bare, *relay);
    if (view) relay->attach(view->get());
    m_relays.push_back(std::move(relay));
    return view;
  }

 private:
  WebEngine& m_engine;
  std::string m_bridge_script;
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
  EngineWithBareChannels engine(real.engine, real.traits.os_name);
  Platform platform{real.loop, real.windows, engine, real.os, real.traits, real.menus};
  const int status = run_shell(platform);
  std::fflush(stdout);
  std::_Exit(status);
}
