/*
 * Simulates web views that load nothing: creation, scripts and navigations become observations,
 * and the sink gets the callbacks a page load would cause. The engine lists live views by label
 * without owning them; a view takes itself off the list when it is destroyed. Navigations asked
 * for by the shell and by the page take the same path, so the sink can refuse either.
 */
#include "platform/headless/headless_web_engine.hpp"

namespace orlith::headless {

HeadlessWebView::HeadlessWebView(HeadlessWebEngine& engine, HeadlessWindow& window,
                                 const WebViewAttributes& attributes, WebViewEventSink& sink)
    : m_engine(engine), m_window(window), m_attributes(attributes), m_sink(sink) {}

HeadlessWebView::~HeadlessWebView() {
  std::lock_guard lock(m_engine.m_mutex);
  auto it = m_engine.m_webviews.find(m_attributes.label);
  // The pointer is compared as well as the label, so a view never removes another one registered
  // under the same label.
  if (it != m_engine.m_webviews.end() && it->second == this) m_engine.m_webviews.erase(it);
}

Result<void> HeadlessWebView::evaluate_script(const std::string& script) {
  if (m_window.destroyed()) return fail("the web view is gone");
  m_engine.observer()(Json{{"op", "eval"}, {"webview", m_attributes.label}, {"script", script}});
  return {};
}

void HeadlessWebView::navigate(const std::string& url) {
  // These two targets are ignored: the sink is not asked and the current address stays as it was.
  if (url.empty() || url == "about:blank") return;
  page_navigates(url);
}

void HeadlessWebView::page_navigates(const std::string& url) {
  // The sink decides before anything changes, so a refused navigation leaves m_url alone.
  if (!m_sink.on_navigation_starting(url)) {
    m_engine.observer()(Json{{"op", "navigation_refused"}, {"webview", m_attributes.label}, {"url", url}});
    return;
  }
  {
    // The address is stored before the callbacks, so url() already returns the new one inside
    // them. The lock ends first because url() takes the same mutex.
    std::lock_guard lock(m_mutex);
    m_url = url;
  }
  m_sink.on_document_started(url);
  m_engine.observer()(Json{{"op", "page_load"}, {"webview", m_attributes.label}, {"url", url}});
  m_sink.on_page_load(url);
}

std::string HeadlessWebView::url() const {
  std::lock_guard lock(m_mutex);
  return m_url;
}

PhysicalRect HeadlessWebView::bounds() const {
  // The one web view fills its window's client area.
  return {{0, 0}, m_window.inner_size()};
}

bool HeadlessWebView::has_scheme(std::string_view scheme) const {
  for (const auto& s : m_attributes.schemes)
    if (s == scheme) return true;
  return false;
}

HeadlessWebEngine::HeadlessWebEngine(const MachineDescription& machine, Observer observer)
    : m_machine(machine), m_observer(std::move(observer)) {}

Result<std::unique_ptr<WebView>> HeadlessWebEngine::create_webview(
    NativeWindow& window, const WebViewAttributes& attributes, WebViewEventSink& sink) {
  // The cast is unchecked: the window must be a HeadlessWindow.
  auto& headless_window = static_cast<HeadlessWindow&>(window);
  {
    std::lock_guard lock(m_mutex);
    if (m_webviews.contains(attributes.label))
      return fail("a web view named " + attributes.label + " exists already");
  }
  auto webview = std::make_unique<HeadlessWebView>(*this, headless_window, attributes, sink);
  {
    std::lock_guard lock(m_mutex);
    // The map holds a plain pointer; the caller owns the view through the returned unique_ptr.
    m_webviews[attributes.label] = webview.get();
  }
  Json scripts = Json::array();
  for (const auto& s : attributes.scripts)
    scripts.push_back(Json{{"source", s.source}, {"mainFrameOnly", s.main_frame_only}});
  // The start address is only reported here, not navigated to, so url() stays empty until the
  // first accepted navigation.
  m_observer(Json{{"op", "webview_created"},
                  {"label", attributes.label},
                  {"window", headless_window.label()},
                  {"url", attributes.url},
                  {"dataDirectory", attributes.data_directory},
                  {"browserArgs", attributes.browser_args},
                  {"settings", Json{{"statusBar", attributes.settings.status_bar},
                                    {"devTools", attributes.settings.dev_tools},
                                    {"zoomControl", attributes.settings.zoom_control},
                                    {"scriptsEnabled", attributes.settings.scripts_enabled}}},
                  {"schemes", attributes.schemes},
                  {"scripts", scripts}});
  return std::unique_ptr<WebView>(std::move(webview));
}

HeadlessWebView* HeadlessWebEngine::find_webview(std::string_view label) const {
  std::lock_guard lock(m_mutex);
  auto it = m_webviews.find(label);
  // The lock covers the lookup only; the pointer is good for as long as the view's owner keeps it.
  return it == m_webviews.end() ? nullptr : it->second;
}

}  // namespace orlith::headless
