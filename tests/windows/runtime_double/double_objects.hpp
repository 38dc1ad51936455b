#pragma once
// The runtime double's COM objects. Each derives from the generated stub of its interface
// (every method E_NOTIMPL) and implements what the shell's binding calls.
#include <memory>
#include <optional>
#include <string>

#include "double_com.hpp"
#include "double_state.hpp"
#include "webview2_stubs.hpp"

namespace orlith::win32::testing::detail {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// --- the environment, its controllers and web views

class EnvironmentObject final : public Object<Stub<ICoreWebView2Environment>> {
 public:
  // Takes the double by reference but keeps only its serial, so the environment neither owns the
  // double nor extends its life.
  explicit EnvironmentObject(DoubleState& owner) : m_double(owner) {}

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason,
                                                      LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;

 private:
  // Private, here and in the classes below, so that code outside cannot delete the object or put
  // one on the stack. Its life is ruled by its reference count, and Object's destructor takes it
  // off the live count at the end.
  ~EnvironmentObject() override = default;

  // Ask get() anew at each use and check for null: the shell may still hold this object after the
  // double is gone, and a stored DoubleState pointer would then dangle.
  DoubleLink m_double;
};

// Works on the web view's shared state rather than on settings of its own, so a test that looks at
// the WebViewState and a shell that holds this object refer to the same record.
class SettingsObject final : public Object<Stub<ICoreWebView2Settings2>> {
 public:
  explicit SettingsObject(std::shared_ptr<WebViewState> view) : m_view(std::move(view)) {}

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

  // Shared ownership, so a settings object the shell keeps longer than the web view still has
  // valid state behind it.
  std::shared_ptr<WebViewState> m_view;
};

// One class serves both the old and the new interface: ICoreWebView2_22 inherits from
// ICoreWebView2, so the stub has the methods of both, and answers() decides which of them a query
// may reach. It is final and overrides answers() once more, below the override in Object.
class WebViewObject final : public Object<Stub<ICoreWebView2_22>> {
 public:
  WebViewObject(DoubleState& owner, std::shared_ptr<WebViewState> view);
  // Exists only on the newer interface. A shell whose query for ICoreWebView2_22 is refused has to
  // fall back to AddWebResourceRequestedFilter, which is how a test can drive both paths.
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) override;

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

  // The controller closed: the web view lets go of the shell's handlers and refuses calls.
  void close();

  // --- the page's side (DoubleWebView); each raises its event at once
  // NavigationStarting, and unless cancelled the new page and NavigationCompleted.
  bool navigate(const std::wstring& uri, bool user_initiated);
  // The exchange has to be an element of WebViewState::exchanges, not a local of the caller: a
  // deferral taken in the handler keeps a reference to it and may write to it long after this call
  // has returned. The deque leaves its elements in place when more are added at the end.
  void request(DoubleExchange& exchange, const std::wstring& method, const std::wstring& uri,
               const DoubleHeaders& headers, const std::string& body);
  // An absent text differs from an empty one: L"" is a string message of length zero, while no
  // value stands for a posted value that is not a string.
  void post_message(const std::wstring& source, const std::optional<std::wstring>& text);
  void process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind);

 private:
  ~WebViewObject() override;
  bool filtered(const std::wstring& uri) const;
  // ICoreWebView2 always; ICoreWebView2_22 only where the double offers it (no other version).
  bool answers(REFIID id) const override;
  // Starts false, so the newer interface is refused unless this is set. COM expects the same
  // answer to a query throughout an object's life, so it should not change once the shell has the
  // object.
  bool m_offers_request_sources = false;

  // A serial and not a reference, as in the environment: a leaked web view can outlive its double.
  DoubleLink m_double;
  // Shared with the controller, the settings and the request objects. The state's own webview
  // pointer is a plain one and has to be cleared when this object goes, or the page's actions
  // would reach freed memory.
  std::shared_ptr<WebViewState> m_view;
  // One reference held by the web view itself; settings the shell still holds after the web view
  // has gone stay alive on the shell's own references.
  ComPtr<SettingsObject> m_settings;
  // Each event owns a reference to its handlers. A handler that in turn holds the web view forms a
  // cycle, which lasts until the shell removes it or close() lets go of it; dropping the web
  // view's pointer alone would not free either.
  Event<ICoreWebView2NavigationStartingEventHandler> m_navigation_starting;
  Event<ICoreWebView2ContentLoadingEventHandler> m_content_loading;
  Event<ICoreWebView2NavigationCompletedEventHandler> m_navigation_completed;
  Event<ICoreWebView2WebMessageReceivedEventHandler> m_web_message_received;
  Event<ICoreWebView2WebResourceRequestedEventHandler> m_web_resource_requested;
  Event<ICoreWebView2ProcessFailedEventHandler> m_process_failed;
};

// Owns the web view, not the other way round. A shell that keeps the web view after releasing the
// controller therefore holds a live object, though one that refuses calls once closed.
class ControllerObject final : public Object<Stub<ICoreWebView2Controller>> {
 public:
  ControllerObject(std::shared_ptr<WebViewState> view, ComPtr<WebViewObject> webview);

  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override;
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* visible) override;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override;
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  // Reaches further than this object: the web view has to be closed with it, so that the handlers
  // registered there are released too.
  HRESULT STDMETHODCALLTYPE Close() override;

  // A key press in the page; true when the shell marked it handled.
  bool key_press(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data);

 private:
  ~ControllerObject() override;

  // The same state the web view holds. Its in_key_event flag and counter are how calls made during
  // a key event are noticed, even when they come through another object.
  std::shared_ptr<WebViewState> m_view;
  // A counted reference, so the web view is still there while the controller closes it.
  ComPtr<WebViewObject> m_webview;
  // Kept here and not with the web view's events, because the interface registers it on the
  // controller; WebViewObject::close() does not reach it.
  Event<ICoreWebView2AcceleratorKeyPressedEventHandler> m_accelerator_key_pressed;
};

// --- scheme requests

// A response the shell made with the environment's CreateWebResourceResponse.
class ResponseObject final : public Object<Stub<ICoreWebView2WebResourceResponse>> {
 public:
  // Adds itself to the list of responses alive, by plain pointer and without a reference, so the
  // list cannot keep a response alive and hide a leak.
  ResponseObject(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers);
  // `response` when it is one of the double's, else null (the shell made its own).
  static ResponseObject* ours(ICoreWebView2WebResourceResponse* response);

  // Hands out the same stream each time, so its readers share one position. read_response is
  // unaffected by earlier reads because it goes back to the start.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return m_content.copy_to(content); }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override;
  // The text is a fresh copy in task memory that the caller has to free; read_response does so
  // through take_task_memory_text.
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override { return copy_to_task_memory(m_reason, reason); }
  // Reachable only through ours(), since it is no part of the COM interface. For a response the
  // shell implemented itself the recorded headers stay empty.
  const std::wstring& headers() const { return m_headers; }

 private:
  // Takes the response off the list of those alive. Were it left there, a later object at the same
  // address could be mistaken for one of the double's.
  ~ResponseObject() override;

  ComPtr<IStream> m_content;
  int m_status;
  std::wstring m_reason;
  // The header text in one piece, as passed to the constructor; it is not split into fields here.
  std::wstring m_headers;
};

// The headers of a request, walked in the order the page sent them.
class HeaderIteratorObject final : public Object<Stub<ICoreWebView2HttpHeadersCollectionIterator>> {
 public:
  explicit HeaderIteratorObject(std::shared_ptr<const DoubleHeaders> headers) : m_headers(std::move(headers)) {}

  // Past the last header it fails with ERROR_NO_MORE_ITEMS and leaves both pointers null. If the
  // value cannot be copied, the name already copied is freed, so a failure leaves the caller
  // nothing to release.
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override;
  // Stops at the end instead of running past it. With two headers the index goes 0, 1 (TRUE), 2
  // (FALSE), and further calls stay at 2 and answer FALSE.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override;

 private:
  ~HeaderIteratorObject() override = default;

  std::shared_ptr<const DoubleHeaders> m_headers;
  // Runs from 0 to the number of headers, that last value meaning there is no current one. With an
  // empty list it is at the end from the start.
  std::size_t m_index = 0;
};

// Holds no position of its own, so it can hand out several iterators that do not disturb each
// other.
class RequestHeadersObject final : public Object<Stub<ICoreWebView2HttpRequestHeaders>> {
 public:
  explicit RequestHeadersObject(std::shared_ptr<const DoubleHeaders> headers) : m_headers(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
    // A new iterator for each call, starting at the first header and sharing the list rather than
    // copying it.
    return make<HeaderIteratorObject>(m_headers).copy_to(iterator);
  }

 private:
  ~RequestHeadersObject() override = default;

  std::shared_ptr<const DoubleHeaders> m_headers;
};

class RequestObject final : public Object<Stub<ICoreWebView2WebResourceRequest>> {
 public:
  // Copies the headers once into a shared constant list. The caller's list may go or change
  // afterwards without affecting the request or the iterators made from it.
  RequestObject(std::wstring method, std::wstring uri, const DoubleHeaders& headers, ComPtr<IStream> content);

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_to_task_memory(m_uri, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return copy_to_task_memory(m_method, method); }
  // No stream at all for a request without a body, as the runtime does.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return m_content.copy_to(content); }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    // A new object each time, sharing this request's list, so it stays valid even if the shell
    // releases the request first.
    return make<RequestHeadersObject>(m_headers).copy_to(headers);
  }

 private:
  ~RequestObject() override = default;

  std::wstring m_method;
  std::wstring m_uri;
  std::shared_ptr<const DoubleHeaders> m_headers;
  ComPtr<IStream> m_content;
};

// Holds one of the exchange's open deferrals. Only Complete gives it back: the destructor does
// not, so releasing the deferral uncompleted leaves the exchange open.
class DeferralObject final : public Object<Stub<ICoreWebView2Deferral>> {
 public:
  DeferralObject(std::shared_ptr<WebViewState> view, std::shared_ptr<ExchangeProgress> progress)
      : m_view(std::move(view)), m_progress(std::move(progress)) {}

  // Counts once; a second call fails with the invalid state error and leaves the count alone. With
  // two deferrals open, the first completion takes the count from 2 to 1 and the second to 0,
  // which completes the exchange, even if no response was put.
  HRESULT STDMETHODCALLTYPE Complete() override;

 private:
  ~DeferralObject() override = default;

  std::shared_ptr<WebViewState> m_view;  // keeps the exchange's record
  // The same object for the arguments and all the deferrals of one exchange, so they work on a
  // single count. It refers to the exchange without owning it, which is why the view's state is
  // held beside it.
  std::shared_ptr<ExchangeProgress> m_progress;
  // Per deferral, so completing one twice cannot use up the count that belongs to another.
  bool m_completed = false;
};

class ResourceRequestedArgs final : public Object<Stub<ICoreWebView2WebResourceRequestedEventArgs>> {
 public:
  ResourceRequestedArgs(std::shared_ptr<WebViewState> view, std::shared_ptr<ExchangeProgress> progress,
                        ComPtr<RequestObject> request)
      : m_view(std::move(view)), m_progress(std::move(progress)), m_request(std::move(request)) {}

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return m_request.copy_to(request);
  }
  // Null until put_Response has accepted a response.
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return m_response.copy_to(response);
  }
  // Reads the response's status, reason and content during the call, so later changes to its
  // stream are not seen. With no deferral open it completes the exchange at once, and a second
  // response is refused. With one open, a further response replaces the earlier until the last
  // deferral completes. Refused and null responses are counted in responses_put as well.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override;
  // Marks the exchange as deferred and raises the open count before the deferral object is made,
  // so a response put from then on waits for Complete. Once the exchange is completed it fails and
  // leaves the pointer null.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override;

 private:
  ~ResourceRequestedArgs() override = default;

  std::shared_ptr<WebViewState> m_view;  // keeps the exchange's record
  std::shared_ptr<ExchangeProgress> m_progress;
  ComPtr<RequestObject> m_request;
  // Keeps the accepted response alive for as long as the arguments live, so a shell that holds on
  // to the arguments also keeps the response counted.
  ComPtr<ICoreWebView2WebResourceResponse> m_response;
};

// --- the other events' arguments

class NavigationStartingArgs final : public Object<Stub<ICoreWebView2NavigationStartingEventArgs>> {
 public:
  NavigationStartingArgs(std::wstring uri, bool user_initiated, UINT64 id)
      : m_uri(std::move(uri)), m_user_initiated(user_initiated), m_id(id) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_to_task_memory(m_uri, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
  // For the double's own use after the event, outside the COM interface.
  bool cancelled() const { return m_cancel; }

 private:
  ~NavigationStartingArgs() override = default;

  std::wstring m_uri;
  bool m_user_initiated;
  UINT64 m_id;
  // False at the start, so a navigation goes ahead when no handler asks to cancel it.
  bool m_cancel = false;
};

class ContentLoadingArgs final : public Object<Stub<ICoreWebView2ContentLoadingEventArgs>> {
 public:
  // Takes nothing but the navigation's id, so there is no per-navigation flag for an error page to
  // report.
  explicit ContentLoadingArgs(UINT64 id) : m_id(id) {}

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  ~ContentLoadingArgs() override = default;

  UINT64 m_id;
};

class NavigationCompletedArgs final : public Object<Stub<ICoreWebView2NavigationCompletedEventArgs>> {
 public:
  // Takes no outcome, only the id: a test that needs a failed navigation would have to have the
  // result and error status passed in here.
  explicit NavigationCompletedArgs(UINT64 id) : m_id(id) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override;
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;

 private:
  ~NavigationCompletedArgs() override = default;

  UINT64 m_id;
};

class WebMessageArgs final : public Object<Stub<ICoreWebView2WebMessageReceivedEventArgs>> {
 public:
  WebMessageArgs(std::wstring source, std::optional<std::wstring> text)
      : m_source(std::move(source)), m_text(std::move(text)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return copy_to_task_memory(m_source, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

 private:
  ~WebMessageArgs() override = default;

  std::wstring m_source;
  // Kept optional down to here so that TryGetWebMessageAsString can tell an empty string from a
  // message that is no string.
  std::optional<std::wstring> m_text;  // none: the page posted a value that is no string
};

class ProcessFailedArgs final : public Object<Stub<ICoreWebView2ProcessFailedEventArgs>> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : m_kind(kind) {}

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override;

 private:
  ~ProcessFailedArgs() override = default;

  COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

class AcceleratorKeyArgs final : public Object<Stub<ICoreWebView2AcceleratorKeyPressedEventArgs>> {
 public:
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data)
      : m_kind(kind), m_virtual_key(virtual_key), m_key_data(key_data) {}

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override;
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override;
  // Narrower than what is stored: LPARAM has 64 bits on 64-bit Windows and INT has 32. A key
  // message carries its repeat count, scan code and flags in the low 32 bits, so these fit.
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* key_data) override;
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
  // Read by the double once the handlers have run, to give key_press its result.
  bool handled() const { return m_handled; }

 private:
  ~AcceleratorKeyArgs() override = default;

  COREWEBVIEW2_KEY_EVENT_KIND m_kind;
  UINT m_virtual_key;
  LPARAM m_key_data;
  // False until a handler claims the key, so a press nobody handles counts as left to the page.
  bool m_handled = false;
};

#pragma GCC diagnostic pop

// A new web view with its controller, for a window of the shell: listed with the double.
ComPtr<ControllerObject> create_webview(DoubleState& owner, HWND parent);

}  // namespace orlith::win32::testing::detail
