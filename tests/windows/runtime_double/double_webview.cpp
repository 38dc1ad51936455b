// The environment, and the web views it creates for the shell's windows: each a controller
// (placement, visibility, key presses, Close) with its web view (settings, scripts,
// navigation, the page's events).
#include <string_view>

#include "double_objects.hpp"
#include "double_stream.hpp"

namespace orlith::win32::testing::detail {
namespace {

// The runtime's own user agent for `version` (its reduced form: the major version only).
std::wstring user_agent_for(const std::wstring& version) {
  const std::wstring major = version.substr(0, version.find(L'.')) + L".0.0.0";
  return L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + major +
         L" Safari/537.36 Edg/" + major;
}

// The runtime's filter patterns: `*` stands for any run of characters, `?` for one.
bool matches(std::wstring_view pattern, std::wstring_view text) {
  // A greedy scan with one point of return instead of recursion. Pattern "a*bc" on "abbc": the
  // star first takes nothing, "b" matches, then "c" fails against the second "b"; the scan returns
  // to just after the star with one more character given to it, and "bc" then matches to the end.
  std::size_t p = 0;
  std::size_t t = 0;
  // npos means no star has been met yet, so a mismatch has nothing to fall back on and ends the
  // search.
  std::size_t star = std::wstring_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      // Remembers where the star stands and where its run begins, and tries the empty run first by
      // leaving t where it is.
      star = p++;
      resume = t;
    } else if (star != std::wstring_view::npos) {
      // The latest star takes one more character and the rest of the pattern is tried again from
      // there. Earlier stars need no retry: whatever they could take, the latest one can take as
      // well.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  // The text is used up here, so what is left of the pattern may be nothing but stars, skipped
  // above. An empty pattern therefore matches just the empty text.
  return p == pattern.size();
}

// Why a call of the shell's cannot be taken now, or S_OK.
HRESULT unusable(WebViewState& view) {
  // The closed state is tested first, so a call on a closed web view is not counted among the
  // calls made in a key event.
  if (view.closed) return invalid_state();
  if (view.in_key_event) {
    // The refused call is counted as well as failed, so a test can find it through
    // calls_in_key_events even when the shell ignores the result.
    ++view.calls_in_key_event;
    return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  }
  return S_OK;
}

// Registration is refused once closed (a handler added then would never be let go by a Close)
// and inside a key event.
template <class Handler>
HRESULT add_while_usable(WebViewState& view, Event<Handler>& event, Handler* handler,
                          EventRegistrationToken* token) {
  const HRESULT refused = unusable(view);
  if (SUCCEEDED(refused)) return event.add(handler, token);
  // A refused caller gets a zero token. next_token counts up from 1, so zero does not name a
  // registration.
  if (token) *token = EventRegistrationToken{};
  return refused;
}

// The same gate for removal. After a Close there is nothing left to remove, since closing has
// already cleared the events, and the caller gets the closed state instead of S_OK.
template <class Handler>
HRESULT remove_while_usable(WebViewState& view, Event<Handler>& event, EventRegistrationToken token) {
  const HRESULT refused = unusable(view);
  return FAILED(refused) ? refused : event.remove(token);
}

}  // namespace

// Builds the three holders of one shared WebViewState: the test's DoubleWebView, kept in the
// owner's list, and the two COM objects. The returned reference is the one that keeps the COM
// objects alive; the state outlasts them, so a test can still read what was recorded.
ComPtr<ControllerObject> create_webview(DoubleState& owner, HWND parent) {
  auto view = std::make_shared<WebViewState>();
  view->parent = parent;
  // The web view starts out filling its window.
  GetClientRect(parent, &view->bounds);
  // Read from the owner at creation, so a later change of version leaves existing web views with
  // their user agent.
  view->default_user_agent = user_agent_for(owner.owner.version);
  // Listed before the creation handler is called, so a test sees the web view even if the handler
  // keeps no reference to the controller.
  owner.webviews.push_back(std::make_unique<DoubleWebView>(view));
  return make<ControllerObject>(view, make<WebViewObject>(owner, view));
}

// --- environment

HRESULT EnvironmentObject::CreateCoreWebView2Controller(HWND parent,
                                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  DoubleState* owner = m_double.get();
  if (!owner) return invalid_state();
  // The completion is the one way the controller reaches the caller, and the new view's bounds are
  // read from the parent, so both are required before anything is queued.
  if (!handler || !IsWindow(parent)) return E_INVALIDARG;
  // The outcome is fixed at the time of the call, not when the job runs. With
  // next_controller_results holding one failure and controller_result at S_OK, the first creation
  // fails and the second succeeds. Calls refused above use up no entry.
  HRESULT result = owner->owner.controller_result;
  if (auto& next = owner->owner.next_controller_results; !next.empty()) {
    result = next.front();
    next.pop_front();
  }
  // The job may keep a plain pointer to the owner because it sits in that owner's queue, which is
  // emptied before the owner goes. Held keeps the handler until the job has run or is dropped.
  auto job = [owner, parent, result,
              held = Held<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler)] {
    // A failed creation makes no state and adds nothing to the list of web views.
    if (FAILED(result)) {
      held.get()->Invoke(result, nullptr);
      return;
    }
    // This local reference ends with the job: a handler that wants the controller has to take its
    // own reference during Invoke, or the controller is destroyed right after.
    const ComPtr<ControllerObject> controller = create_webview(*owner, parent);
    held.get()->Invoke(S_OK, controller.get());
  };
  // When the job cannot be queued the handler will not be called, so the failure has to be
  // reported here.
  return owner->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

HRESULT EnvironmentObject::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                     ICoreWebView2WebResourceResponse** response) {
  if (!response) return E_POINTER;
  *response = nullptr;
  // Unlike the web view's methods this one does not pass through unusable(): an environment
  // belongs to no single web view, so responses can still be made after one of them has closed.
  return make<ResponseObject>(ComPtr<IStream>::retain(content), status, text_of(reason), text_of(headers))
      .copy_to(response);
}

// --- settings

HRESULT SettingsObject::get_IsScriptEnabled(BOOL* value) { return answer(value, as_bool(m_view->settings.scripts)); }
HRESULT SettingsObject::put_IsScriptEnabled(BOOL value) {
  // BOOL is an int and any nonzero value means true, hence the comparison with FALSE. The value
  // goes into the shared state, where DoubleWebView::settings reads it. The setters have no closed
  // or key event check of their own; that gate is in get_Settings.
  m_view->settings.scripts = value != FALSE;
  return S_OK;
}
HRESULT SettingsObject::get_IsWebMessageEnabled(BOOL* value) {
  return answer(value, as_bool(m_view->settings.web_messages));
}
HRESULT SettingsObject::put_IsWebMessageEnabled(BOOL value) {
  // This switch changes how the double behaves: post_message reads it for each message and drops
  // the message while it is off.
  m_view->settings.web_messages = value != FALSE;
  return S_OK;
}
HRESULT SettingsObject::get_IsStatusBarEnabled(BOOL* value) {
  return answer(value, as_bool(m_view->settings.status_bar));
}
HRESULT SettingsObject::put_IsStatusBarEnabled(BOOL value) {
  m_view->settings.status_bar = value != FALSE;
  return S_OK;
}
HRESULT SettingsObject::get_AreDevToolsEnabled(BOOL* value) { return answer(value, as_bool(m_view->settings.dev_tools)); }
HRESULT SettingsObject::put_AreDevToolsEnabled(BOOL value) {
  m_view->settings.dev_tools = value != FALSE;
  return S_OK;
}
HRESULT SettingsObject::get_IsZoomControlEnabled(BOOL* value) {
  return answer(value, as_bool(m_view->settings.zoom_control));
}
HRESULT SettingsObject::put_IsZoomControlEnabled(BOOL value) {
  m_view->settings.zoom_control = value != FALSE;
  return S_OK;
}
HRESULT SettingsObject::get_UserAgent(LPWSTR* value) {
  // Falls back to the runtime's own user agent until the shell sets one. The stored setting stays
  // empty in that case, so a test can tell an untouched user agent from one that was set.
  return copy_to_task_memory(m_view->settings.user_agent.value_or(m_view->default_user_agent), value);
}
HRESULT SettingsObject::put_UserAgent(LPCWSTR value) {
  if (!value) return E_INVALIDARG;
  // An empty string counts as set: the optional then has a value, and get_UserAgent returns the
  // empty text, not the default.
  m_view->settings.user_agent = value;
  return S_OK;
}

// --- web view

WebViewObject::WebViewObject(DoubleState& owner, std::shared_ptr<WebViewState> view)
    : m_double(owner), m_view(std::move(view)), m_settings(make<SettingsObject>(m_view)) {
  // Copied once, because COM expects an object to give the same answer about its interfaces for
  // its whole life. Changing the flag later affects new web views alone.
  m_offers_request_sources = owner.owner.offers_request_sources;
  // A plain pointer without a reference, so the state does not keep the object alive. The
  // destructor takes it back.
  m_view->webview = this;
}

WebViewObject::~WebViewObject() {
  // DoubleWebView tests this pointer before each page action; left in place, it would lead to a
  // destroyed object.
  if (m_view->webview == this) m_view->webview = nullptr;
}

// Lets go of the web view's handlers and nothing else. Both callers set closed beforehand, so
// shell code that runs while a handler is released cannot register a new one.
void WebViewObject::close() {
  m_navigation_starting.clear();
  m_content_loading.clear();
  m_navigation_completed.clear();
  m_web_message_received.clear();
  m_web_resource_requested.clear();
  m_process_failed.clear();
}

HRESULT WebViewObject::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  *settings = nullptr;
  // The out pointer has already been set to null, so a refused caller is not left with a stale
  // value.
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // One settings object is made with the web view and handed out on each call, so changes made
  // through one reference show through the others.
  return m_settings.copy_to(settings);
}

HRESULT WebViewObject::get_Source(LPWSTR* uri) {
  if (!uri) return E_POINTER;
  *uri = nullptr;
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // The source changes in navigate() once NavigationStarting has passed. A handler of that event
  // still reads the old URL here, and a ContentLoading handler reads the new one.
  return copy_to_task_memory(m_view->source, uri);
}

HRESULT WebViewObject::Navigate(LPCWSTR uri) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  if (!uri) return E_INVALIDARG;
  DoubleState* owner = m_double.get();
  if (!owner) return invalid_state();
  // Recorded when called, so a navigation that is cancelled later, or that finds the web view
  // closed, still appears. Navigations started by the page do not pass through here and are not
  // listed.
  m_view->navigations.emplace_back(uri);
  // The navigation starts on a later turn; the web view stays alive until then.
  auto job = [self = ComPtr<WebViewObject>::retain(this), target = std::wstring(uri)] { self->navigate(target, false); };
  // navigate() checks the closed state again when the job runs, since the shell may call Close
  // between the two turns.
  return owner->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

HRESULT WebViewObject::Reload() {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // A reload is just counted: no navigation events follow and the source stays as it is.
  ++m_view->reloads;
  return S_OK;
}

HRESULT WebViewObject::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  if (!script) return E_INVALIDARG;
  DoubleState* owner = m_double.get();
  if (!owner) return invalid_state();
  // Recorded before the handler is looked at, so a script added without a completion is still
  // visible to the test.
  m_view->document_scripts.emplace_back(script);
  if (!handler) return S_OK;
  // Ids are used up by calls that have a handler; a call without one has already returned and
  // leaves no gap in the numbering.
  std::wstring id = std::to_wstring(m_view->next_script_id++);
  // A web view closed meanwhile has no script to name: the completion reports the closed state.
  auto job = [view = m_view, id = std::move(id),
              held = Held<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(handler)] {
    // The job holds the shared state and not the web view object, so a pending completion does not
    // keep that object alive, and the state can still be read after it is gone.
    if (view->closed) {
      held.get()->Invoke(invalid_state(), nullptr);
    } else {
      // The id string lives in the job, so the pointer is good during Invoke; a handler that wants
      // it longer has to copy it.
      held.get()->Invoke(S_OK, id.c_str());
    }
  };
  return owner->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

HRESULT WebViewObject::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  if (!script) return E_INVALIDARG;
  DoubleState* owner = m_double.get();
  if (!owner) return invalid_state();
  // The text is noted at once, while the completion comes on a later turn: a test may see the
  // script listed before the shell hears of any result.
  m_view->executed_scripts.emplace_back(script);
  if (!handler) return S_OK;
  // The double runs no script: every one evaluates to undefined, which JSON writes as null.
  auto job = [view = m_view, held = Held<ICoreWebView2ExecuteScriptCompletedHandler>(handler)] {
    // Tested when the job runs, not when it was queued, so a Close between the two turns changes
    // the answer to a failure with no result.
    if (view->closed) {
      held.get()->Invoke(invalid_state(), nullptr);
    } else {
      held.get()->Invoke(S_OK, L"null");
    }
  };
  return owner->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

HRESULT WebViewObject::CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                                                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // Parameters are required even for a method that takes none; the caller then passes an empty
  // JSON object.
  if (!method || !parameters) return E_INVALIDARG;
  DoubleState* owner = m_double.get();
  if (!owner) return invalid_state();
  m_view->protocol_calls.emplace_back(method, parameters);
  if (!handler) return S_OK;
  // Every method answers with an empty result object.
  auto job = [view = m_view, held = Held<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>(handler)] {
    // Status and result follow the same test, so a closed web view gives the invalid state with a
    // null result and an open one gives S_OK with the object.
    held.get()->Invoke(view->closed ? invalid_state() : S_OK, view->closed ? nullptr : L"{}");
  };
  return owner->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

HRESULT WebViewObject::AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                     const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  // The plain form is the wider form limited to the documents' own requests, so both record their
  // filters in one place and get the same checks.
  return AddWebResourceRequestedFilterWithRequestSourceKinds(uri, context,
                                                             COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT);
}

HRESULT WebViewObject::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS sources) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  if (!uri) return E_INVALIDARG;
  // The two vectors run in parallel: entry i of each describes the same filter. They must grow
  // together, or a test would pair a pattern with the wrong sources.
  m_view->resource_filters.emplace_back(uri, context);
  m_view->resource_filter_sources.push_back(sources);
  return S_OK;
}

bool WebViewObject::answers(REFIID id) const {
  // ICoreWebView2_22 is admitted just when the double was set to offer it. Otherwise the shell is
  // told it is not there, as on an older runtime, and has to use the plain filter method.
  return IsEqualIID(id, IID_ICoreWebView2) || (m_offers_request_sources && IsEqualIID(id, IID_ICoreWebView2_22));
}

HRESULT WebViewObject::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                              EventRegistrationToken* token) {
  // The add and remove methods from here on differ in nothing but their event; the refusals and
  // the token's value on refusal come from the two helpers.
  return add_while_usable(*m_view, m_navigation_starting, handler, token);
}
HRESULT WebViewObject::remove_NavigationStarting(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_navigation_starting, token);
}
HRESULT WebViewObject::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                          EventRegistrationToken* token) {
  return add_while_usable(*m_view, m_content_loading, handler, token);
}
HRESULT WebViewObject::remove_ContentLoading(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_content_loading, token);
}
HRESULT WebViewObject::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                               EventRegistrationToken* token) {
  return add_while_usable(*m_view, m_navigation_completed, handler, token);
}
HRESULT WebViewObject::remove_NavigationCompleted(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_navigation_completed, token);
}
HRESULT WebViewObject::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                              EventRegistrationToken* token) {
  // Registering is not enough to receive messages: post_message also needs the web message setting
  // to be on.
  return add_while_usable(*m_view, m_web_message_received, handler, token);
}
HRESULT WebViewObject::remove_WebMessageReceived(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_web_message_received, token);
}
HRESULT WebViewObject::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                EventRegistrationToken* token) {
  // A handler hears just the requests that filtered() lets through, so without a filter added
  // first it is never called.
  return add_while_usable(*m_view, m_web_resource_requested, handler, token);
}
HRESULT WebViewObject::remove_WebResourceRequested(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_web_resource_requested, token);
}
HRESULT WebViewObject::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                         EventRegistrationToken* token) {
  return add_while_usable(*m_view, m_process_failed, handler, token);
}
HRESULT WebViewObject::remove_ProcessFailed(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_process_failed, token);
}

bool WebViewObject::navigate(const std::wstring& uri, bool user_initiated) {
  // A navigation queued by Navigate may arrive after a Close; it then ends without an event.
  if (m_view->closed) return false;
  // A handler may let go of the shell's last reference to the web view.
  const auto self = ComPtr<WebViewObject>::retain(this);
  // One id is shared by the three events of a navigation, so the shell can match them. A cancelled
  // navigation uses up its id too.
  const UINT64 id = m_view->next_navigation_id++;
  const auto starting = make<NavigationStartingArgs>(uri, user_initiated, id);
  m_navigation_starting.raise(this, starting.get());
  // Besides cancelling, the handler may have closed the web view. Either way the source keeps its
  // old value and no further event follows.
  if (starting->cancelled() || m_view->closed) return false;
  m_view->source = uri;
  // The new document starts before any of its scripts run, and loads after.
  const auto loading = make<ContentLoadingArgs>(id);
  m_content_loading.raise(this, loading.get());
  // Closed while loading: the source has already changed, but no completion is raised and the
  // caller is told the navigation did not go through.
  if (m_view->closed) return false;
  const auto completed = make<NavigationCompletedArgs>(id);
  m_navigation_completed.raise(this, completed.get());
  return true;
}

bool WebViewObject::filtered(const std::wstring& uri) const {
  // The page's requests to the shell are fetches: a filter for every context or for fetches.
  for (const auto& [pattern, context] : m_view->resource_filters) {
    if ((context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH) &&
        matches(pattern, uri)) {
      return true;
    }
  }
  return false;
}

void WebViewObject::request(DoubleExchange& exchange, const std::wstring& method, const std::wstring& uri,
                            const DoubleHeaders& headers, const std::string& body) {
  // An unmatched request leaves the exchange as it was made, neither deferred nor completed, which
  // is how a test sees that no event was raised.
  if (m_view->closed || !filtered(uri)) return;
  const auto self = ComPtr<WebViewObject>::retain(this);
  // Shared with the event's arguments, so the exchange can still be updated after this call when
  // the shell answers through a deferral.
  auto progress = std::make_shared<ExchangeProgress>(exchange);
  // An empty body gives a request without a content stream, not one with an empty stream.
  auto request = make<RequestObject>(method, uri, headers, body.empty() ? nullptr : make_memory_stream(body));
  const auto args = make<ResourceRequestedArgs>(m_view, progress, std::move(request));
  // The handlers run inside this call, so once it returns exchange.deferred tells whether the
  // answer is still to come. A deferred exchange is left open for its deferral to complete.
  m_web_resource_requested.raise(this, args.get());
  // Neither answered nor deferred: the runtime goes to the network itself.
  if (!exchange.deferred) exchange.completed = true;
}

void WebViewObject::post_message(const std::wstring& source, const std::optional<std::wstring>& text) {
  // With web messages off the page has no postMessage to call.
  if (m_view->closed || !m_view->settings.web_messages) return;
  const auto self = ComPtr<WebViewObject>::retain(this);
  // A missing text is passed on as it is and stands for a posted value that is no string; an empty
  // string is still a string.
  const auto args = make<WebMessageArgs>(source, text);
  m_web_message_received.raise(this, args.get());
}

void WebViewObject::process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  if (m_view->closed) return;
  const auto self = ComPtr<WebViewObject>::retain(this);
  const auto args = make<ProcessFailedArgs>(kind);
  // Raised while the web view is still open, so a handler can query it or call Close before a
  // browser exit shuts it.
  m_process_failed.raise(this, args.get());
  // After a renderer exit the web view stays usable, so the shell can reload it. The browser's
  // exit ends it, with closed set before the handlers are let go.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    m_view->closed = true;
    close();
  }
}

// --- controller

ControllerObject::ControllerObject(std::shared_ptr<WebViewState> view, ComPtr<WebViewObject> webview)
    : m_view(std::move(view)), m_webview(std::move(webview)) {
  // As with the web view, the state refers back to the controller without owning it; the
  // destructor clears the pointer so that later key presses find no controller.
  m_view->controller = this;
}

ControllerObject::~ControllerObject() {
  if (m_view->controller == this) m_view->controller = nullptr;
}

HRESULT ControllerObject::get_CoreWebView2(ICoreWebView2** webview) {
  if (!webview) return E_POINTER;
  *webview = nullptr;
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  return m_webview.copy_to(webview);
}

HRESULT ControllerObject::get_IsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  *visible = FALSE;
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  *visible = as_bool(m_view->visible);
  return S_OK;
}

HRESULT ControllerObject::put_IsVisible(BOOL visible) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // Visibility and bounds are just recorded for the test; no window is shown, hidden or moved.
  m_view->visible = visible != FALSE;
  return S_OK;
}

HRESULT ControllerObject::get_Bounds(RECT* bounds) {
  if (!bounds) return E_POINTER;
  *bounds = RECT{};
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  *bounds = m_view->bounds;
  return S_OK;
}

HRESULT ControllerObject::put_Bounds(RECT bounds) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  m_view->bounds = bounds;
  return S_OK;
}

HRESULT ControllerObject::NotifyParentWindowPositionChanged() {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  ++m_view->parent_position_notifications;
  return S_OK;
}

HRESULT ControllerObject::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // The reason is ignored; the test sees how often focus was moved, not which way.
  ++m_view->focus_moves;
  return S_OK;
}

HRESULT ControllerObject::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                    EventRegistrationToken* token) {
  return add_while_usable(*m_view, m_accelerator_key_pressed, handler, token);
}

HRESULT ControllerObject::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  return remove_while_usable(*m_view, m_accelerator_key_pressed, token);
}

HRESULT ControllerObject::Close() {
  // A second Close gets the invalid state, and a Close inside a key event is refused and counted
  // like any other call. The shell has to close on a later turn in that case.
  if (const HRESULT refused = unusable(*m_view); FAILED(refused)) return refused;
  // Set before any handler is released, because a release can run shell code that calls back into
  // these objects.
  m_view->closed = true;
  // The shell's handlers often hold the shell's references to these objects: letting go of
  // them here is what breaks those cycles.
  m_accelerator_key_pressed.clear();
  m_webview->close();
  return S_OK;
}

bool ControllerObject::key_press(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data) {
  if (m_view->closed) return false;
  // A key handler may drop the shell's last reference to the controller, and the event being
  // raised is a member of it.
  const auto self = ComPtr<ControllerObject>::retain(this);
  const auto args = make<AcceleratorKeyArgs>(kind, virtual_key, key_data);
  // The flag is in the shared state, so calls on the web view are refused along with those on the
  // controller. It covers just the time the handlers run.
  m_view->in_key_event = true;
  m_accelerator_key_pressed.raise(this, args.get());
  m_view->in_key_event = false;
  // The arguments are held here, so the handled mark can be read after the handlers have returned.
  return args->handled();
}

}  // namespace orlith::win32::testing::detail
