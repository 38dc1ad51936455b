#pragma once
// Web views of the simulated machine. A web view shows no page; the host plays the page's part:
// its requests to custom schemes, its posted messages and its navigations arrive as host input,
// and every script the shell evaluates in it is reported.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/headless/headless_window_system.hpp"
#include "platform/headless/observer.hpp"
#include "platform/web_engine.hpp"

namespace orlith::headless {

class HeadlessWebEngine;

class HeadlessWebView final : public WebView {
 public:
  HeadlessWebView(HeadlessWebEngine& engine, HeadlessWindow& window,
                  const WebViewAttributes& attributes, WebViewEventSink& sink);
  ~HeadlessWebView() override;

  Result<void> evaluate_script(const std::string& script) override;
  void navigate(const std::string& url) override;
  std::string url() const override;
  PhysicalRect bounds() const override;

  const std::string& label() const { return m_attributes.label; }
  const WebViewAttributes& attributes() const { return m_attributes; }
  WebViewEventSink& sink() { return m_sink; }
  bool has_scheme(std::string_view scheme) const;
  // The page's navigation, asked of the shell first.
  void page_navigates(const std::string& url);

 private:
  HeadlessWebEngine& m_engine;
  HeadlessWindow& m_window;
  WebViewAttributes m_attributes;
  WebViewEventSink& m_sink;
  mutable std::mutex m_mutex;
  std::string m_url;
};

class HeadlessWebEngine final : public WebEngine {
 public:
  HeadlessWebEngine(const MachineDescription& machine, Observer observer);

  std::optional<std::string> runtime_version() const override { return m_machine.webview_runtime; }
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window,
                                                  const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override;

  HeadlessWebView* find_webview(std::string_view label) const;
  const Observer& observer() const { return m_observer; }

 private:
  friend class HeadlessWebView;
  const MachineDescription& m_machine;
  Observer m_observer;
  mutable std::mutex m_mutex;
  std::map<std::string, HeadlessWebView*, std::less<>> m_webviews;
};

}  // namespace orlith::headless
