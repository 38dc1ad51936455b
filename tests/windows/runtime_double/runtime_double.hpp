#pragma once
// A stand-in for the WebView2 runtime, for testing the shell's binding where no runtime is
// installed (under Wine). Its COM objects implement what the binding calls on the SDK's own
// interfaces; every other method is a generated stub answering E_NOTIMPL. It hands out its
// environment through the loader seam, records what the shell passes in, and lets a test act
// as the page: scheme requests, posted messages, navigations, a dying renderer, key presses.
//
// Like the runtime, it completes creation, script installation, script evaluation and the
// shell's navigations on a later turn of the UI thread's message loop, never inside the call.
// Everything runs on the UI thread.
#include <WebView2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/webview2_loader.hpp"

namespace orlith::win32::testing {

using DoubleHeaders = std::vector<std::pair<std::wstring, std::wstring>>;

// What the shell put into a response to a scheme request.
struct DoubleResponse {
  int status = 0;
  std::wstring reason;
  std::wstring headers;  // as handed to CreateWebResourceResponse: "Name: value" lines, CRLF between
  std::string body;      // the content stream read to its end; empty when there was none
};

// One scheme request the page made, and what became of it.
struct DoubleExchange {
  bool deferred = false;  // the shell took a deferral inside the event
  bool completed = false; // answered: at once in the event, or when the deferral completed
  int responses_put = 0;  // put_Response calls; more than one is a fault
  std::optional<DoubleResponse> response;
};

// The settings object's values as the shell left them (starting from the runtime's defaults,
// which are all on and no user agent).
struct DoubleSettings {
  bool status_bar = true;
  bool dev_tools = true;
  bool zoom_control = true;
  bool scripts = true;
  bool web_messages = true;
  std::optional<std::wstring> user_agent;
};

class DoubleWebView;

namespace detail {
struct DoubleState;
struct WebViewState;
}  // namespace detail

// What the shell asked of the loader, in order.
struct DoubleEnvironmentRequest {
  std::wstring browser_folder;    // empty for none
  std::wstring user_data_folder;  // empty for none
  bool had_options = false;
  std::wstring browser_arguments;  // read from the options object
  std::wstring target_version;     // read from the options object
};

class RuntimeDouble {
 public:
  RuntimeDouble();   // becomes the current double; one at a time
  ~RuntimeDouble();  // the double's own objects must all be gone by then (see live_objects)
  RuntimeDouble(const RuntimeDouble&) = delete;
  RuntimeDouble& operator=(const RuntimeDouble&) = delete;

  // Entry points into this double, as the real loader's would be.
  WebView2Loader loader() const;

  // Set before creation: what the runtime answers. An empty version is no runtime installed:
  // both entry points then answer "file not found", as the real loader's do.
  std::wstring version = L"120.0.2210.91";
  HRESULT environment_result = S_OK;  // a failure is handed to the completion with no environment
  HRESULT controller_result = S_OK;
  // What the next controller creations answer, in turn, before controller_result does.
  std::deque<HRESULT> next_controller_results;
  // Whether web views offer ICoreWebView2_22 (request filters for every source of requests,
  // workers included), as runtimes from 1.0.2478 do.
  bool offers_request_sources = false;

  const std::vector<DoubleEnvironmentRequest>& environment_requests() const;
  // Environments created so far (one per distinct user data folder the shell asked for, if the
  // shell keeps to that; the double creates one per request).
  int environments_created() const;
  // Web views (one per controller) created so far, in order; they stay listed after closing.
  std::vector<DoubleWebView*> webviews() const;

  // COM objects of the double still alive (environments, controllers, web views, settings,
  // requests, responses, event arguments, deferrals, streams it made). Zero once the shell
  // has let go of everything.
  static long live_objects();
  // Handlers (completion and event handlers of the shell) the double still holds.
  static long held_handlers();

 private:
  std::unique_ptr<detail::DoubleState> m_state;
};

class DoubleWebView {
 public:
  // Made by the double for each controller it creates, and kept by it.
  explicit DoubleWebView(std::shared_ptr<detail::WebViewState> state);
  ~DoubleWebView();
  DoubleWebView(const DoubleWebView&) = delete;
  DoubleWebView& operator=(const DoubleWebView&) = delete;

  // --- what the shell did
  HWND parent_window() const;
  bool visible() const;
  RECT bounds() const;
  int parent_position_notifications() const;  // NotifyParentWindowPositionChanged calls
  int focus_moves() const;                     // MoveFocus calls
  bool closed() const;                         // the controller's Close was called
  // Calls the shell made while handling a key press, each failed as the runtime fails them.
  int calls_in_key_events() const;
  const DoubleSettings& settings() const;
  // AddScriptToExecuteOnDocumentCreated, in call order.
  const std::vector<std::wstring>& document_scripts() const;
  // AddWebResourceRequestedFilter: URI pattern and resource context, in call order.
  const std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>>& resource_filters() const;
  // The sources each of those filters covers: the documents' own requests for a plain filter.
  const std::vector<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>& resource_filter_sources() const;
  // ExecuteScript, in call order.
  const std::vector<std::wstring>& executed_scripts() const;
  // CallDevToolsProtocolMethod: method and parameters, in call order.
  const std::vector<std::pair<std::wstring, std::wstring>>& protocol_calls() const;
  // Navigate, in call order.
  const std::vector<std::wstring>& navigations() const;
  int reloads() const;
  // The page's current URL (get_Source).
  std::wstring source() const;

  // --- acting as the page; each raises the event on the calling (UI) thread at once
  // A request to a URL the filters match; the exchange records how the shell answered (a
  // deferred answer arrives on a later turn of the loop). Unknown URLs get no event.
  const DoubleExchange& request(const std::wstring& method, const std::wstring& uri, const DoubleHeaders& headers,
                                const std::string& body);
  // window.chrome.webview.postMessage from a page at `source`: a string, or (when `text` is
  // none) a value that is no string.
  void post_message(const std::wstring& source, const std::optional<std::wstring>& text);
  // The page starts a navigation (a link, a script): NavigationStarting, and unless the shell
  // cancels, the page changes: ContentLoading (the new document) and NavigationCompleted follow
  // at once. True when it went ahead.
  bool page_navigates(const std::wstring& uri);
  // The renderer process ends (ProcessFailed with the render-process-exited kind).
  void renderer_exits();
  // The browser process ends (ProcessFailed with the browser-process-exited kind); the web view
  // is closed with it, as the runtime's is.
  void browser_exits();
  // A key press in the page (AcceleratorKeyPressed): true when the shell marked it handled.
  bool accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data);

 private:
  // Shared with the web view's COM objects, so whichever goes last still finds it.
  std::shared_ptr<detail::WebViewState> m_state;
};

}  // namespace orlith::win32::testing
