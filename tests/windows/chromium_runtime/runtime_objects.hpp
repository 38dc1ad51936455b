#pragma once
// The test runtime's COM objects, each deriving from the generated stub of its interface (every
// method E_NOTIMPL) and implementing what the shell calls, backed by a page of the driver's
// Chromium. Everything here runs on the UI thread, as the runtime's objects are called and
// report there.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "double_com.hpp"
#include "runtime_double.hpp"
#include "runtime_link.hpp"
#include "view_window.hpp"
#include "webview2_stubs.hpp"

namespace orlith::win32::testing::chromium {

using detail::Event;
using detail::Held;
using detail::make;
using detail::Object;

class WebViewObject;
class ControllerObject;

// A new object of the runtime's, as one of its interfaces.
template <class Interface, class T, class... Arguments>
ComPtr<Interface> make_as(Arguments&&... arguments) {
  return ComPtr<Interface>::retain(make<T>(std::forward<Arguments>(arguments)...).get());
}

// True while the runtime waits for the shell inside AcceleratorKeyPressed: calls to the
// runtime's objects fail then, as they do in the runtime's synchronous input event.
bool in_input_sync_call();

// What the shell set on the settings object (the runtime's defaults: all on, no user agent),
// as the runtime double keeps it too.
using SettingsValues = DoubleSettings;

// One web view: its page in the driver, its window, its events and what the shell set.
struct ViewState : std::enable_shared_from_this<ViewState> {
  ViewState(RuntimeLink& runtime, std::int64_t view_id, std::int64_t environment_id, HWND parent_window,
            double page_scale);
  ~ViewState();

  RuntimeLink& link;
  const std::int64_t id;
  const std::int64_t environment;
  const HWND parent;
  std::unique_ptr<ViewWindow> window;
  WebViewObject* webview = nullptr;  // while the shell holds it
  ControllerObject* controller = nullptr;
  bool closed = false;
  std::wstring source = L"about:blank";
  RECT bounds{};
  bool visible = true;
  double scale = 1.0;
  SettingsValues settings;

  Event<ICoreWebView2NavigationStartingEventHandler> navigation_starting;
  Event<ICoreWebView2ContentLoadingEventHandler> content_loading;
  Event<ICoreWebView2NavigationCompletedEventHandler> navigation_completed;
  Event<ICoreWebView2SourceChangedEventHandler> source_changed;
  Event<ICoreWebView2WebMessageReceivedEventHandler> web_message_received;
  Event<ICoreWebView2WebResourceRequestedEventHandler> web_resource_requested;
  Event<ICoreWebView2ProcessFailedEventHandler> process_failed;
  Event<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_key_pressed;

  // The page's size, scale and visibility to the driver.
  void send_bounds();
  // A driver event for this view.
  void on_event(const Json& event);
  // A key press in the view's window: raised synchronously; true when the shell handled it.
  bool raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data);
  // The controller closed, or the browser ended the page: the shell's handlers are let go.
  void close(bool tell_driver);

 private:
  void on_request(const Json& event);
  void on_navigation_starting(const Json& event);
};

// The view whose id the driver names, while it is open.
std::shared_ptr<ViewState> find_view(std::int64_t id);
// Every view still open.
std::vector<std::shared_ptr<ViewState>> all_views();

// --- the environment, its controllers and web views

class EnvironmentObject final : public Object<Stub<ICoreWebView2Environment>> {
 public:
  EnvironmentObject(RuntimeLink& link, std::int64_t id) : m_link(link), m_id(id) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override;

 private:
  ~EnvironmentObject() override = default;

  RuntimeLink& m_link;
  std::int64_t m_id;
};

class SettingsObject final : public Object<Stub<ICoreWebView2Settings2>> {
 public:
  explicit SettingsObject(std::shared_ptr<ViewState> view) : m_view(std::move(view)) {}

  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;

 private:
  ~SettingsObject() override = default;
  HRESULT get(bool SettingsValues::*field, BOOL* value);
  HRESULT put(bool SettingsValues::*field, BOOL value);

  std::shared_ptr<ViewState> m_view;
};

class WebViewObject final : public Object<Stub<ICoreWebView2>> {
 public:
  explicit WebViewObject(std::shared_ptr<ViewState> view);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR method, LPCWSTR parameters, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;

 private:
  ~WebViewObject() override;

  std::shared_ptr<ViewState> m_view;
  ComPtr<SettingsObject> m_settings;
};

class ControllerObject final : public Object<Stub<ICoreWebView2Controller>> {
 public:
  ControllerObject(std::shared_ptr<ViewState> view, ComPtr<WebViewObject> webview);

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE Close() override;

 private:
  ~ControllerObject() override;

  std::shared_ptr<ViewState> m_view;
  ComPtr<WebViewObject> m_webview;
};

// A new web view of the driver's, for `parent`; the completion hears of it on a later turn.
HRESULT create_controller(RuntimeLink& link, std::int64_t environment, HWND parent,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);

// --- scheme requests and their answers

class ResponseObject final : public Object<Stub<ICoreWebView2WebResourceResponse>> {
 public:
  ResponseObject(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers);
  // `response` when the runtime made it (through the environment), else null.
  static ResponseObject* ours(ICoreWebView2WebResourceResponse* response);

  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return m_content.copy_to(content); }
  HRESULT STDMETHODCALLTYPE put_Content(IStream* content) override;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  HRESULT STDMETHODCALLTYPE put_StatusCode(int status) override;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override;
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR reason) override;

  // The status, reason, headers and body as the driver takes them.
  Json to_wire() const;

 private:
  ~ResponseObject() override;

  ComPtr<IStream> m_content;
  int m_status;
  std::wstring m_reason;
  std::wstring m_headers;  // "Name: value" lines joined by CRLF
};

// A page's request that the shell's filters matched, until it is answered or let go on to the
// network (once, when the event is over or its deferral completes).
struct Exchange {
  std::shared_ptr<ViewState> view;
  std::string request_id;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  bool deferred = false;
  bool finished = false;

  void finish();
};

// The runtime's view of a request: what the page sent, read-only.
ComPtr<ICoreWebView2WebResourceRequest> make_request(const Json& event);
// The arguments of WebResourceRequested for `exchange`.
ComPtr<ICoreWebView2WebResourceRequestedEventArgs> make_request_args(std::shared_ptr<Exchange> exchange,
                                                                     ComPtr<ICoreWebView2WebResourceRequest> request,
                                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);

// --- the other events' arguments

ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation_starting_args(const Json& event,
                                                                               std::shared_ptr<bool> cancel);
ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading_args(const Json& event);
ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed_args(const Json& event);
ComPtr<ICoreWebView2SourceChangedEventArgs> make_source_changed_args();
ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_web_message_args(const Json& event);
ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
ComPtr<ICoreWebView2AcceleratorKeyPressedEventArgs> make_accelerator_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind,
                                                                              UINT virtual_key, LPARAM key_data,
                                                                              std::shared_ptr<bool> handled);

// Resource contexts by their names on the wire ("all", "document", ...).
std::string context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context);
COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_from_name(const std::string& name);

}  // namespace orlith::win32::testing::chromium
