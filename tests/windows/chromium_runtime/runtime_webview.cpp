// The test runtime's web views: a controller and its web view for each page of the driver's,
// the events the driver reports for that page, and the rules of the runtime that Chromium
// alone would not keep (calls refused inside the synchronous key event, a closed view).
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime_objects.hpp"

namespace orlith::win32::testing::chromium {
namespace {

// True only while raise_accelerator_key runs the host's handlers. It is one flag for all views, so
// a call on a different view from inside the event is refused as well.
bool g_in_input_sync_call = false;
// Views by the driver's id. The pointers are weak, so the map keeps no view alive: the controller,
// web view, settings and open requests own it, and its destructor removes the entry.
std::map<std::int64_t, std::weak_ptr<ViewState>> g_views;

// What the runtime answers a call on a closed view, or one made inside its synchronous input
// event (the threading-model page: calls that cross to the runtime fail there).
HRESULT refusal(const ViewState& view) {
  // Tested before `closed`, so a call from inside the key event on a view already closed gets the
  // input-sync error and not the invalid-state one.
  if (g_in_input_sync_call) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  if (view.closed) return detail::invalid_state();
  return S_OK;
}

double scale_of(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  // 96 dpi is a scale of 1.0, so 144 dpi gives 1.5. GetDpiForWindow returns 0 for an invalid
  // window, and the scale then falls back to 1.0.
  return dpi ? dpi / 96.0 : 1.0;
}


// Sends `request`; the reply's JSON text completes `handler` (`absent` when the reply holds
// none), and `refused` gives the completion of a refusal from the reply's error text.
template <class Handler>
void complete_with_json(const std::shared_ptr<ViewState>& view, Json request, Handler* handler, const char* absent,
                        std::function<std::pair<HRESULT, std::string>(const std::string&)> refused) {
  // The reply comes after this function has returned, so the handler is held until then.
  auto held = std::make_shared<Held<Handler>>(handler);
  // Weak, so that a request still under way does not keep a view alive after its owners have let
  // go of it.
  std::weak_ptr<ViewState> weak = view;
  view->link.call(std::move(request), [held, weak, absent, refused = std::move(refused)](const Json& reply) {
    // The host may pass no handler when it does not want the result; the request is sent all the
    // same.
    if (!*held) return;
    auto alive = weak.lock();
    // The view went away or was closed while the request was under way. The handler is still
    // called, with E_ABORT and no text, so the host is not left waiting.
    if (!alive || alive->closed) {
      held->get()->Invoke(E_ABORT, nullptr);
    } else if (reply.value("ok", false)) {
      // The converted text is a temporary that lasts until Invoke returns, so a handler that needs
      // it later has to copy it.
      held->get()->Invoke(S_OK, to_wide(reply.value("json", absent)).c_str());
    } else {
      const auto [code, json] = refused(reply.value("error", ""));
      held->get()->Invoke(code, to_wide(json).c_str());
    }
  });
}

}  // namespace

bool in_input_sync_call() { return g_in_input_sync_call; }

std::shared_ptr<ViewState> find_view(std::int64_t id) {
  auto it = g_views.find(id);
  // Null for an unknown id and for a view whose last owner is gone. A closed view that is still
  // owned is returned, and on_event ignores events for it.
  return it == g_views.end() ? nullptr : it->second.lock();
}

// Returns owning pointers, so the views stay alive while the caller goes through them. Closed
// views are left out.
std::vector<std::shared_ptr<ViewState>> all_views() {
  std::vector<std::shared_ptr<ViewState>> views;
  for (auto& [id, view] : g_views)
    if (auto alive = view.lock(); alive && !alive->closed) views.push_back(alive);
  return views;
}

ViewState::ViewState(RuntimeLink& runtime, std::int64_t view_id, std::int64_t environment_id, HWND parent_window,
                     double page_scale)
    : link(runtime), id(view_id), environment(environment_id), parent(parent_window), scale(page_scale) {}

ViewState::~ViewState() { g_views.erase(id); }

void ViewState::send_bounds() {
  // There is no window while the view is being built or after close().
  if (window) window->place(bounds, visible, scale);
  // Width and height are held at 0 or more: a rectangle with left 100 and right 40 is sent as
  // width 0, not -60. Size, scale and visibility travel together, so a change to one of them sends
  // them all.
  link.send(Json{{"op", "bounds"},
                 {"view", id},
                 {"width", std::max(0L, bounds.right - bounds.left)},
                 {"height", std::max(0L, bounds.bottom - bounds.top)},
                 {"scale", scale},
                 {"visible", visible}});
}

bool ViewState::raise_accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data) {
  // False means not handled, so without a controller to raise the event on, the key is left to the
  // page.
  if (closed || !controller) return false;
  // Shared between this call and the arguments object, which a handler may hold on to after the
  // event is over.
  auto handled = std::make_shared<bool>(false);
  auto args = make_accelerator_key_args(kind, virtual_key, key_data, handled);
  // The view's own pointer is not a counted one. This reference keeps the controller alive if a
  // handler releases the host's last one during the event.
  ComPtr<ICoreWebView2Controller> sender = ComPtr<ICoreWebView2Controller>::retain(controller);
  // The flag covers just the raising of the event, so calls made once the handlers have returned
  // go through again.
  g_in_input_sync_call = true;
  accelerator_key_pressed.raise(sender.get(), args.get());
  g_in_input_sync_call = false;
  return *handled;
}

void ViewState::on_event(const Json& event) {
  // Events the driver sent before it learned of the closing can still arrive; they are dropped
  // here.
  if (closed) return;
  const std::string name = event.value("event", "");
  // Holds the web view for the length of the event, even if a handler releases it.
  ComPtr<ICoreWebView2> sender = ComPtr<ICoreWebView2>::retain(webview);
  if (name == "navigation_starting") {
    on_navigation_starting(event);
  } else if (name == "content_loading") {
    // The new document is the page's source from here on.
    source = to_wide(event.value("url", ""));
    // Raised after `source` is set, so a handler that calls get_Source gets the new document's
    // address.
    content_loading.raise(sender.get(), make_content_loading_args(event).get());
  } else if (name == "source_changed") {
    source = to_wide(event.value("url", ""));
    source_changed.raise(sender.get(), make_source_changed_args().get());
  } else if (name == "navigation_completed") {
    navigation_completed.raise(sender.get(), make_navigation_completed_args(event).get());
  } else if (name == "request") {
    on_request(event);
  } else if (name == "web_message") {
    // The setting is read as each message arrives. While it is off, messages are dropped, not kept
    // for later.
    if (settings.web_messages) web_message_received.raise(sender.get(), make_web_message_args(event).get());
  } else if (name == "process_failed") {
    // Any other kind, or none, is reported as the exit of the renderer.
    const bool browser = event.value("kind", "") == "browser_process_exited";
    process_failed.raise(sender.get(),
                         make_process_failed_args(browser ? COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED
                                                          : COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
                             .get());
  } else if (name == "view_closed") {
    // The news came from the driver, so it is not sent a request to close the same view.
    close(false);
  }
}

// Handlers cancel by setting the shared flag through the arguments. The decision is read once the
// event has been raised and is sent even when nobody listens, with cancel false, so the driver
// gets an answer for each navigation it announces.
void ViewState::on_navigation_starting(const Json& event) {
  auto cancel = std::make_shared<bool>(false);
  auto args = make_navigation_starting_args(event, cancel);
  ComPtr<ICoreWebView2> sender = ComPtr<ICoreWebView2>::retain(webview);
  navigation_starting.raise(sender.get(), args.get());
  link.send(Json{{"op", "navigation_decision"},
                 {"view", id},
                 {"navigation", event.value("navigation", std::int64_t{0})},
                 {"cancel", *cancel}});
}

void ViewState::on_request(const Json& event) {
  auto exchange = std::make_shared<Exchange>();
  // A strong reference: a request whose answer is deferred keeps its view alive until the exchange
  // is let go.
  exchange->view = shared_from_this();
  exchange->request_id = event.value("request", "");
  auto args = make_request_args(exchange, make_request(event), context_from_name(event.value("context", "other")));
  ComPtr<ICoreWebView2> sender = ComPtr<ICoreWebView2>::retain(webview);
  web_resource_requested.raise(sender.get(), args.get());
  // Without a deferral the answer is whatever the handlers left in the arguments.
  if (!exchange->deferred) exchange->finish();
}

void ViewState::close(bool tell_driver) {
  // Makes a second call harmless, which is the usual case: the host calls Close, and the
  // controller's destructor calls this again later.
  if (closed) return;
  // Set before the handlers are released. Letting go of them can run host code, and a call it
  // makes back into the view is then refused and does not close it twice.
  closed = true;
  navigation_starting.clear();
  content_loading.clear();
  navigation_completed.clear();
  source_changed.clear();
  web_message_received.clear();
  web_resource_requested.clear();
  process_failed.clear();
  accelerator_key_pressed.clear();
  window.reset();
  // Skipped when the driver reported the closing itself. The reply is ignored, as nothing here
  // waits for the page to be gone.
  if (tell_driver) link.call(Json{{"op", "close_view"}, {"view", id}}, [](const Json&) {});
}

// --- settings

HRESULT SettingsObject::get(bool SettingsValues::*field, BOOL* value) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return detail::answer(value, detail::as_bool(m_view->settings.*field));
}

HRESULT SettingsObject::put(bool SettingsValues::*field, BOOL value) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  // A BOOL may hold any nonzero value for true, so it is compared with FALSE: 2 is stored as true
  // and read back through as_bool.
  m_view->settings.*field = value != FALSE;
  return S_OK;
}

HRESULT SettingsObject::get_IsScriptEnabled(BOOL* value) { return get(&SettingsValues::scripts, value); }
HRESULT SettingsObject::put_IsScriptEnabled(BOOL value) { return put(&SettingsValues::scripts, value); }
HRESULT SettingsObject::get_IsWebMessageEnabled(BOOL* value) { return get(&SettingsValues::web_messages, value); }
HRESULT SettingsObject::put_IsWebMessageEnabled(BOOL value) { return put(&SettingsValues::web_messages, value); }
HRESULT SettingsObject::get_IsStatusBarEnabled(BOOL* value) { return get(&SettingsValues::status_bar, value); }
HRESULT SettingsObject::put_IsStatusBarEnabled(BOOL value) { return put(&SettingsValues::status_bar, value); }
HRESULT SettingsObject::get_AreDevToolsEnabled(BOOL* value) { return get(&SettingsValues::dev_tools, value); }
HRESULT SettingsObject::put_AreDevToolsEnabled(BOOL value) { return put(&SettingsValues::dev_tools, value); }
HRESULT SettingsObject::get_IsZoomControlEnabled(BOOL* value) { return get(&SettingsValues::zoom_control, value); }
HRESULT SettingsObject::put_IsZoomControlEnabled(BOOL value) { return put(&SettingsValues::zoom_control, value); }

HRESULT SettingsObject::get_UserAgent(LPWSTR* value) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  // Reads as an empty string until the host has set one.
  return copy_to_task_memory(m_view->settings.user_agent.value_or(L""), value);
}

HRESULT SettingsObject::put_UserAgent(LPCWSTR value) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  m_view->settings.user_agent = detail::text_of(value);
  return S_OK;
}

// --- the web view

WebViewObject::WebViewObject(std::shared_ptr<ViewState> view)
    : m_view(std::move(view)), m_settings(make<SettingsObject>(m_view)) {
  // A plain pointer back. The web view owns the view state, and a counted pointer in the other
  // direction would make a cycle that keeps both alive.
  m_view->webview = this;
}

WebViewObject::~WebViewObject() {
  // Cleared only if it still points here, so another object that has since taken the place is left
  // alone.
  if (m_view->webview == this) m_view->webview = nullptr;
}

HRESULT WebViewObject::get_Settings(ICoreWebView2Settings** settings) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return m_settings.copy_to(settings);
}

HRESULT WebViewObject::get_Source(LPWSTR* uri) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  // The caller gets its own copy in task memory and has to free it.
  return copy_to_task_memory(m_view->source, uri);
}

HRESULT WebViewObject::Navigate(LPCWSTR uri) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (!uri || !*uri) return E_INVALIDARG;
  // S_OK means only that the request was sent. The reply is ignored, and the host learns the
  // outcome from the navigation events.
  m_view->link.call(Json{{"op", "navigate"}, {"view", m_view->id}, {"url", to_utf8(uri)}}, [](const Json&) {});
  return S_OK;
}

HRESULT WebViewObject::Reload() {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  m_view->link.call(Json{{"op", "reload"}, {"view", m_view->id}}, [](const Json&) {});
  return S_OK;
}

HRESULT WebViewObject::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (!script) return E_INVALIDARG;
  Held<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> held(handler);
  m_view->link.call(Json{{"op", "add_script"}, {"view", m_view->id}, {"source", to_utf8(script)}},
                    [held = std::make_shared<decltype(held)>(std::move(held))](const Json& reply) {
                      if (!*held) return;
                      // On success the handler receives the id that the driver gave the script; on
                      // failure it receives E_FAIL and no id.
                      if (reply.value("ok", false))
                        held->get()->Invoke(S_OK, to_wide(reply.value("script", "")).c_str());
                      else
                        held->get()->Invoke(E_FAIL, nullptr);
                    });
  return S_OK;
}

HRESULT WebViewObject::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (!script) return E_INVALIDARG;
  // A script that yields no JSON and one that throws both complete with S_OK and "null", so the
  // host cannot tell them apart by the result.
  complete_with_json(m_view, Json{{"op", "execute"}, {"view", m_view->id}, {"script", to_utf8(script)}}, handler,
                     "null", [](const std::string&) {
                       // A script that throws has no value to report.
                       return std::pair<HRESULT, std::string>{S_OK, "null"};
                     });
  return S_OK;
}

HRESULT WebViewObject::CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                                                  ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (!method || !parameters) return E_INVALIDARG;
  // The page's own protocol session: the method goes to Chromium as it is.
  Json params = Json::parse(to_utf8(parameters), nullptr, false);
  // Parsing runs with exceptions off, so malformed text gives a discarded value, which is not an
  // object. Valid JSON of another type, such as [1], is refused here too.
  if (!params.is_object()) return E_INVALIDARG;
  // On refusal the handler gets E_FAIL with the reason as an object: the error text "not found"
  // arrives as {"message":"not found"}.
  complete_with_json(m_view,
                     Json{{"op", "devtools"}, {"view", m_view->id}, {"method", to_utf8(method)}, {"params", params}},
                     handler, "{}", [](const std::string& error) {
                       // A method the protocol refuses: its error, as JSON.
                       return std::pair<HRESULT, std::string>{E_FAIL, Json{{"message", error}}.dump()};
                     });
  return S_OK;
}

HRESULT WebViewObject::AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (!uri) return E_INVALIDARG;
  const std::string name = context_name(context);
  // A context without a name cannot be passed to the driver, so it is refused here and no filter
  // is added.
  if (name.empty()) return E_INVALIDARG;
  m_view->link.call(Json{{"op", "add_filter"}, {"view", m_view->id}, {"uri", to_utf8(uri)}, {"context", name}},
                    [](const Json&) {});
  return S_OK;
}

// Defines the add and remove methods of one event from its name and its ViewState field. Adding is
// refused on a closed view, but removing succeeds: close() has already dropped the handlers, so a
// host that cleans up after Close sees no error.
#define ORLITH_RUNTIME_EVENT(Name, Field)                                                                 \
  HRESULT WebViewObject::add_##Name(ICoreWebView2##Name##EventHandler* handler, EventRegistrationToken* token) { \
    if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;                             \
    return m_view->Field.add(handler, token);                                                            \
  }                                                                                                      \
  HRESULT WebViewObject::remove_##Name(EventRegistrationToken token) {                                   \
    if (g_in_input_sync_call) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;                                  \
    if (m_view->closed) return S_OK;                                                                     \
    return m_view->Field.remove(token);                                                                  \
  }

ORLITH_RUNTIME_EVENT(NavigationStarting, navigation_starting)
ORLITH_RUNTIME_EVENT(ContentLoading, content_loading)
ORLITH_RUNTIME_EVENT(SourceChanged, source_changed)
ORLITH_RUNTIME_EVENT(NavigationCompleted, navigation_completed)
ORLITH_RUNTIME_EVENT(WebMessageReceived, web_message_received)
ORLITH_RUNTIME_EVENT(WebResourceRequested, web_resource_requested)
ORLITH_RUNTIME_EVENT(ProcessFailed, process_failed)
#undef ORLITH_RUNTIME_EVENT

// --- the controller

ControllerObject::ControllerObject(std::shared_ptr<ViewState> view, ComPtr<WebViewObject> webview)
    : m_view(std::move(view)), m_webview(std::move(webview)) {
  // The key event and the process-failure export find the controller through this pointer. It is
  // not counted, for the same reason as the web view's.
  m_view->controller = this;
}

ControllerObject::~ControllerObject() {
  // Cleared before the view is closed, so nothing that runs during the closing can reach a
  // controller that is being destroyed.
  if (m_view->controller == this) m_view->controller = nullptr;
  // A controller let go without Close ends its page all the same.
  m_view->close(true);
}

HRESULT ControllerObject::get_CoreWebView2(ICoreWebView2** webview) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return m_webview.copy_to(webview);
}

HRESULT ControllerObject::get_IsVisible(BOOL* visible) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return detail::answer(visible, detail::as_bool(m_view->visible));
}

HRESULT ControllerObject::put_IsVisible(BOOL visible) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  // Visibility has no message of its own; send_bounds carries it along with the current size.
  m_view->visible = visible != FALSE;
  m_view->send_bounds();
  return S_OK;
}

HRESULT ControllerObject::get_Bounds(RECT* bounds) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return detail::answer(bounds, m_view->bounds);
}

HRESULT ControllerObject::put_Bounds(RECT bounds) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  m_view->bounds = bounds;
  // The page is laid out at the scale of the monitor its window is on.
  m_view->scale = scale_of(m_view->parent);
  m_view->send_bounds();
  return S_OK;
}

HRESULT ControllerObject::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  if (m_view->window) m_view->window->take_focus();
  return S_OK;
}

// Keeps no position of the parent, so all it reports is whether the view can be called at the
// moment.
HRESULT ControllerObject::NotifyParentWindowPositionChanged() { return refusal(*m_view); }

HRESULT ControllerObject::get_ParentWindow(HWND* parent) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return detail::answer(parent, m_view->parent);
}

HRESULT ControllerObject::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                    EventRegistrationToken* token) {
  if (HRESULT refused = refusal(*m_view); FAILED(refused)) return refused;
  return m_view->accelerator_key_pressed.add(handler, token);
}

HRESULT ControllerObject::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  if (g_in_input_sync_call) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  if (m_view->closed) return S_OK;
  return m_view->accelerator_key_pressed.remove(token);
}

HRESULT ControllerObject::Close() {
  // Does not go through refusal(), because closing a view that is already closed should answer
  // S_OK; only the key event stands in the way.
  if (g_in_input_sync_call) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  m_view->close(true);
  return S_OK;
}

HRESULT create_controller(RuntimeLink& link, std::int64_t environment, HWND parent,
                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // There is no view yet to pass to refusal(), so the flag is tested directly.
  if (g_in_input_sync_call) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  if (!handler) return E_INVALIDARG;
  if (!IsWindow(parent)) return E_INVALIDARG;
  RECT area{};
  // The view starts out filling the parent's client area until the host sets other bounds.
  GetClientRect(parent, &area);
  const double scale = scale_of(parent);
  auto held = std::make_shared<Held<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>>(handler);
  link.call(Json{{"op", "create_view"},
                 {"environment", environment},
                 {"width", area.right - area.left},
                 {"height", area.bottom - area.top},
                 {"scale", scale}},
            [&link, environment, held, parent, area, scale](const Json& reply) {
              // The window was valid when the request was sent but may have been destroyed before
              // the reply came, so it is tested again.
              if (!reply.value("ok", false) || !IsWindow(parent)) {
                held->get()->Invoke(E_FAIL, nullptr);
                return;
              }
              const std::int64_t id = reply.value("view", std::int64_t{0});
              auto view = std::make_shared<ViewState>(link, id, environment, parent, scale);
              view->bounds = area;
              // The view owns its window and the window owns the key callback. A strong pointer in
              // the callback would close that circle, and the view would never be freed.
              std::weak_ptr<ViewState> weak = view;
              view->window = ViewWindow::create(
                  link, id, parent, area, scale,
                  [&link, weak](COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, LPARAM data) {
                    bool handled = false;
                    // The event has to be raised on the UI thread, and its answer is needed before
                    // the key can go on to the page, so this waits. The wait is also what makes it
                    // sound to capture the locals by reference. If the view is gone, `handled`
                    // stays false.
                    link.run_on_ui_thread_and_wait([&] {
                      if (auto alive = weak.lock()) handled = alive->raise_accelerator_key(kind, key, data);
                    });
                    return handled;
                  });
              // Entered before the handler runs, so find_view knows the id by the time the host
              // starts using the controller.
              g_views[id] = view;
              auto webview = make<WebViewObject>(view);
              auto controller = make<ControllerObject>(view, webview);
              // The local pointer is released after this call. If the handler takes no reference
              // of its own, the controller is destroyed and its destructor closes the page.
              held->get()->Invoke(S_OK, controller.get());
            });
  return S_OK;
}

}  // namespace orlith::win32::testing::chromium

// For tests of the runtime itself: the page's renderer exits, or (with `browser`) the whole
// browser process of its environment, as a crash would end them.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE OrlithTestRuntimeFailProcess(ICoreWebView2Controller* controller,
                                                                                     BOOL browser) {
  using namespace orlith::win32::testing::chromium;
  for (const auto& view : all_views()) {
    // The cast gives the address of the interface part of the object, which is what the host
    // holds. Closed views are not in the list, so their controllers end in E_INVALIDARG below.
    if (!view->controller || static_cast<ICoreWebView2Controller*>(view->controller) != controller) continue;
    // Killing the browser affects every view of the environment, while the other request names a
    // single page.
    if (browser)
      view->link.send(Json{{"op", "kill_browser"}, {"environment", view->environment}});
    else
      view->link.send(Json{{"op", "crash_renderer"}, {"view", view->id}});
    // The request has only been sent; the failure itself arrives later as a process_failed event.
    return S_OK;
  }
  return E_INVALIDARG;
}
