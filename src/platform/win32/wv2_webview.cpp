#include "platform/win32/wv2_webview.hpp"

#include <ole2.h>

#include <optional>

#include "platform/page_ipc_object.hpp"
#include "platform/renderer_restarts.hpp"
#include "platform/win32/com_handler.hpp"
#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_file_drop.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/wv2_editing_keys.hpp"

namespace orlith::win32 {
namespace {

// The runtime's message port, as the page-side `ipc` object posts through it.
constexpr std::string_view kTakeWebViewPort =
    "(() => { const port = window.chrome && window.chrome.webview; return port ? port.postMessage.bind(port) : null; })()";

constexpr std::string_view kBrowserExited = "the web engine's browser process ended; starting it again";
constexpr std::string_view kBrowserGone = "the web engine's browser process ended; the page cannot be shown any more";

// The runtime installs a document script in every frame; one meant for the main frame only
// runs its body there alone. The bridge's scripts declare nothing at their top level, so the
// block changes nothing else about them.
std::string document_script(const PageScript& script) {
  if (!script.main_frame_only) return script.source;
  // The line breaks keep the wrapper intact when the source ends in a line comment, which would
  // otherwise swallow the closing brace.
  return "if (window.top === window) {\n" + script.source + "\n}";
}

// Turns an HRESULT into a Result whose message starts with `what`, such as "the web view could not
// be closed: ... (HRESULT 0x...)". Success codes other than S_OK, such as S_FALSE, pass as
// success.
Result<void> checked(HRESULT result, std::string_view what) {
  if (FAILED(result)) return fail(std::string(what) + ": " + hresult_text(result));
  return {};
}

// For a call the runtime answers while the page runs, with no caller to hand an error to.
void report_failure(HRESULT result, std::string_view what) {
  if (FAILED(result)) write_standard_error_line(std::string(what) + ": " + hresult_text(result));
}

// A text property of a runtime object, as UTF-8; none when the runtime does not give it.
template <class Object>
std::optional<std::string> text_property(Object* object, HRESULT (STDMETHODCALLTYPE Object::*get)(LPWSTR*)) {
  LPWSTR text = nullptr;
  const HRESULT result = (object->*get)(&text);
  // The text is taken before the result is checked, so the early return cannot leave it behind.
  std::string utf8 = take_task_memory_utf8(text);
  if (FAILED(result)) return std::nullopt;
  return utf8;
}

RECT client_rect(HWND window) {
  // Stays all zero when the window cannot be measured, which gives the page an empty area.
  RECT area{};
  GetClientRect(window, &area);
  return area;
}

// Both tests are needed: a minimised window still counts as visible to IsWindowVisible.
bool window_can_be_seen(HWND window) { return IsWindowVisible(window) && !IsIconic(window); }

}  // namespace

struct Wv2WebView::State : std::enable_shared_from_this<State> {
  State(Win32EventLoop& ui_loop, Win32NativeWindow& native, WebViewEventSink& events, KeyHandler key_handler,
        Recreate recreate_parts, std::function<void()> closed_handler, const WebViewAttributes& wanted)
      : loop(ui_loop), window(native), hwnd(native.hwnd()), sink(events), keys(std::move(key_handler)),
        recreate(std::move(recreate_parts)), on_closed(std::move(closed_handler)), attributes(wanted) {}

  Win32EventLoop& loop;
  Win32NativeWindow& window;
  HWND hwnd;
  WebViewEventSink& sink;
  KeyHandler keys;
  Recreate recreate;
  std::function<void()> on_closed;
  // What the web view was made with, to make it again the same way.
  WebViewAttributes attributes;
  int browser_restarts = 0;
  RendererRestarts renderer_restarts;
  std::string last_url;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webview;
  std::shared_ptr<UnansweredRequests> unanswered;
  // Event registrations, each undone before the controller closes.
  std::vector<std::function<void()>> registrations;
  std::vector<HWND> drop_windows;
  bool closed = false;
  // From NavigationStarting until the new document exists, a script sent to the runtime runs in
  // the new document, while every script the shell sends then is for the old one (its answers,
  // events, channel messages). They wait here: dropped once the new document comes, or sent
  // after all when the navigation ends without one (cancelled, failed, a download).
  bool leaving = false;
  std::vector<std::string> waiting_scripts;

  Result<void> set_up(RuntimeParts parts);
  // Lets go of the runtime's objects; `alive` undoes the registrations first (a runtime whose
  // browser ended has dropped them, and refuses the calls).
  void detach_runtime(bool alive = true);
  void restart_browser();
  void reload_renderer();
  Result<void> apply_settings();
  Result<void> add_handlers();
  Result<void> add_scripts(const std::vector<PageScript>& scripts);
  Result<void> add_scheme_filters();
  void accept_file_drops();
  Result<void> place();
  void follow_window();
  void on_scheme_request(ICoreWebView2WebResourceRequestedEventArgs* args);
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args);
  void on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args);
  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args);
  void on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args);
  Result<void> execute(const std::string& script);
  void document_stays();
  std::string current_url() const;
  void close();

  // Registers a handler of `Handler` for an event of `source`, through its add_ and remove_.
  template <class Handler, class Source, class Body>
  Result<void> listen(Source* source, HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                      HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), const IID& id,
                      std::string_view what, Body body) {
    // The runtime takes its own reference to the handler when it is added, so the local pointer
    // may go at the end of this function.
    auto handler = make_handler<Handler>(id, loop, std::move(body));
    EventRegistrationToken token{};
    // A handler that was not added leaves no undo step behind, so closing removes just those that
    // were.
    if (auto added = checked((source->*add)(handler.get(), &token), what); !added) return added;
    // The undo step retains the source, so the object is still there to remove the handler from.
    registrations.push_back([source = ComPtr<Source>::retain(source), remove, token] {
      report_failure((source.get()->*remove)(token), "a handler of the web view could not be removed");
    });
    return {};
  }
};

Result<std::unique_ptr<Wv2WebView>> Wv2WebView::attach(Win32EventLoop& loop, Win32NativeWindow& window,
                                                       RuntimeParts parts, const WebViewAttributes& attributes,
                                                       WebViewEventSink& sink, KeyHandler keys, Recreate recreate,
                                                       std::function<void()> on_closed) {
  if (!window.hwnd()) return fail("the window is gone");
  auto state = std::make_shared<State>(loop, window, sink, std::move(keys), std::move(recreate), std::move(on_closed),
                                       attributes);
  // From here the destructor closes the controller, whatever step fails.
  std::unique_ptr<Wv2WebView> view(new Wv2WebView(state));
  // Followed from the start: the window may change while the runtime installs the scripts.
  state->follow_window();
  if (auto step = state->set_up(std::move(parts)); !step) return std::unexpected(step.error());
  return view;
}

Result<void> Wv2WebView::State::set_up(RuntimeParts parts) {
  environment = std::move(parts.environment);
  controller = std::move(parts.controller);
  unanswered = std::make_shared<UnansweredRequests>(environment);
  if (auto got = checked(controller->get_CoreWebView2(webview.put()), "the web view could not be reached"); !got)
    return got;
  if (!webview) return fail("the web engine created no web view");
  if (auto step = apply_settings(); !step) return step;
  if (auto step = place(); !step) return step;
  // The window took the focus when it opened, before there was a page to pass it on to.
  if (GetFocus() == hwnd)
    report_failure(controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
                   "the keyboard focus could not be moved into the page");
  if (auto step = add_handlers(); !step) return step;
  if (auto step = add_scheme_filters(); !step) return step;
  if (auto step = add_scripts(attributes.scripts); !step) return step;
  if (attributes.drag_drop) accept_file_drops();
  return {};
}

void Wv2WebView::State::detach_runtime(bool alive) {
  for (HWND child : drop_windows) RevokeDragDrop(child);
  drop_windows.clear();
  if (alive)
    for (auto& undo : registrations) undo();
  registrations.clear();
  if (controller) controller->Close();  // fails when the browser is gone already, which is fine
  // Requests held open end with the page.
  unanswered.reset();
  leaving = false;
  waiting_scripts.clear();
  webview.reset();
  controller.reset();
  environment.reset();
}

void Wv2WebView::State::restart_browser() {
  if (closed) return;
  const ComPtr<ICoreWebView2Environment> dead = environment;
  detach_runtime(false);
  if (++browser_restarts > kBrowserRestarts || !recreate) {
    write_standard_error_line(kBrowserGone);
    return close();
  }
  auto parts = recreate(dead.get());
  // The window may have closed while the runtime worked.
  if (closed) return;
  Result<void> ready = parts ? set_up(std::move(*parts)) : Result<void>(std::unexpected(parts.error()));
  if (!ready) {
    write_standard_error_line(std::string(kBrowserGone) + ": " + ready.error().message);
    return close();
  }
  // The profile keeps the sign-in, so the page comes back as the user left it.
  if (!last_url.empty() && last_url != "about:blank")
    report_failure(webview->Navigate(to_wide(last_url).c_str()), "the page could not be loaded again");
}

void Wv2WebView::State::reload_renderer() {
  if (!renderer_restarts.may_reload(RendererRestarts::Clock::now())) {
    write_standard_error_line(kRendererKeepsEnding);
    const std::wstring stopped = to_wide(renderer_stopped_page(current_url()));
    report_failure(webview->NavigateToString(stopped.c_str()), "the page could not say that it stopped");
    return;
  }
  write_standard_error_line(kRendererEnded);
  report_failure(webview->Reload(), "the page could not be reloaded");
}

// Does nothing further when the window's destruction has already closed the state.
Wv2WebView::~Wv2WebView() { m_state->close(); }

Result<void> Wv2WebView::State::apply_settings() {
  ComPtr<ICoreWebView2Settings> settings;
  if (auto got = checked(webview->get_Settings(settings.put()), "the web view's settings could not be read"); !got)
    return got;
  const WebViewSettings& wanted = attributes.settings;
  const std::string_view what = "the web view's settings could not be applied";
  for (HRESULT result : {settings->put_IsStatusBarEnabled(wanted.status_bar),
                         settings->put_AreDevToolsEnabled(wanted.dev_tools),
                         settings->put_IsZoomControlEnabled(wanted.zoom_control),
                         settings->put_IsScriptEnabled(wanted.scripts_enabled),
                         settings->put_IsWebMessageEnabled(TRUE)})
    if (auto applied = checked(result, what); !applied) return applied;
  if (attributes.user_agent) {
    auto with_agent = settings.query<ICoreWebView2Settings2>(IID_ICoreWebView2Settings2);
    if (!with_agent) return fail("the web engine runtime cannot set the user agent");
    if (auto set = checked(with_agent->put_UserAgent(to_wide(*attributes.user_agent).c_str()), what); !set)
      return set;
  }
  return {};
}

Result<void> Wv2WebView::State::place() {
  const std::string_view what = "the web view could not be placed in its window";
  if (auto placed = checked(controller->put_Bounds(client_rect(hwnd)), what); !placed) return placed;
  return checked(controller->put_IsVisible(window_can_be_seen(hwnd)), what);
}

void Wv2WebView::State::follow_window() {
  std::weak_ptr<State> weak = weak_from_this();
  window.add_client_observer([weak](Win32NativeWindow::ClientChange change) {
    auto self = weak.lock();
    if (!self || self->closed || !self->controller) return;
    switch (change) {
      case Win32NativeWindow::ClientChange::Size:
        report_failure(self->controller->put_Bounds(client_rect(self->hwnd)), "the web view could not be resized");
        break;
      case Win32NativeWindow::ClientChange::Position:
        // Windows the engine opens over the page (pickers, menus) are placed from this.
        report_failure(self->controller->NotifyParentWindowPositionChanged(),
                       "the web view could not follow its window");
        break;
      case Win32NativeWindow::ClientChange::Visibility:
        // A hidden or minimised page stops drawing.
        report_failure(self->controller->put_IsVisible(window_can_be_seen(self->hwnd)),
                       "the web view could not be shown or hidden");
        break;
      case Win32NativeWindow::ClientChange::Focus:
        // Typing reaches the page (its sign-in form) without a click first; the runtime's own
        // samples do the same.
        report_failure(self->controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC),
                       "the keyboard focus could not be moved into the page");
        break;
    }
  });
  window.add_destroy_observer([weak] {
    if (auto self = weak.lock()) self->close();
  });
}

Result<void> Wv2WebView::State::add_handlers() {
  std::weak_ptr<State> weak = weak_from_this();
  ICoreWebView2* view = webview.get();
  auto requests = listen<ICoreWebView2WebResourceRequestedEventHandler>(
      view, &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
      IID_ICoreWebView2WebResourceRequestedEventHandler, "the web view's scheme requests cannot be taken",
      [weak](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        if (auto self = weak.lock()) self->on_scheme_request(args);
        return S_OK;
      });
  if (!requests) return requests;
  auto messages = listen<ICoreWebView2WebMessageReceivedEventHandler>(
      view, &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
      IID_ICoreWebView2WebMessageReceivedEventHandler, "the web view's messages cannot be taken",
      [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        if (auto self = weak.lock()) self->on_web_message(args);
        return S_OK;
      });
  if (!messages) return messages;
  auto starting = listen<ICoreWebView2NavigationStartingEventHandler>(
      view, &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
      IID_ICoreWebView2NavigationStartingEventHandler, "the web view's navigations cannot be followed",
      [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        if (auto self = weak.lock()) self->on_navigation_starting(args);
        return S_OK;
      });
  if (!starting) return starting;
  auto documents = listen<ICoreWebView2ContentLoadingEventHandler>(
      view, &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
      IID_ICoreWebView2ContentLoadingEventHandler, "the web view's new documents cannot be followed",
      [weak](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        // Raised for a new document only, before its scripts run; not within a document.
        if (auto self = weak.lock(); self && !self->closed) {
          self->leaving = false;
          self->waiting_scripts.clear();
          self->last_url = self->current_url();
          self->sink.on_document_started(self->last_url);
        }
        return S_OK;
      });
  if (!documents) return documents;
  auto completed = listen<ICoreWebView2NavigationCompletedEventHandler>(
      view, &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
      IID_ICoreWebView2NavigationCompletedEventHandler, "the web view's page loads cannot be followed",
      [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
        // Reported whether or not the page could be reached: the engine shows its own error page.
        if (auto self = weak.lock(); self && !self->closed) {
          self->document_stays();
          self->sink.on_page_load(self->current_url());
        }
        return S_OK;
      });
  if (!completed) return completed;
  auto failures = listen<ICoreWebView2ProcessFailedEventHandler>(
      view, &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
      IID_ICoreWebView2ProcessFailedEventHandler, "the web engine's processes cannot be watched",
      [weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        if (auto self = weak.lock()) self->on_process_failed(args);
        return S_OK;
      });
  if (!failures) return failures;
  return listen<ICoreWebView2AcceleratorKeyPressedEventHandler>(
      controller.get(), &ICoreWebView2Controller::add_AcceleratorKeyPressed,
      &ICoreWebView2Controller::remove_AcceleratorKeyPressed, IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
      "the web view's shortcut keys cannot be taken",
      [weak](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        if (auto self = weak.lock()) self->on_key(args);
        return S_OK;
      });
}

Result<void> Wv2WebView::State::add_scheme_filters() {
  // The plain filter brings only the documents' own requests; a service worker or shared
  // worker of the site would reach the network with a call and its key. Runtimes that can
  // filter every source of requests are asked to.
  const auto every_source = webview.query<ICoreWebView2_22>(IID_ICoreWebView2_22);
  for (const std::string& scheme : attributes.schemes) {
    const std::wstring filter = scheme_filter(scheme, attributes.use_https_scheme);
    const HRESULT result =
        every_source ? every_source->AddWebResourceRequestedFilterWithRequestSourceKinds(
                           filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                           COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL)
                     : webview->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (auto added = checked(result, "the scheme " + scheme + " could not be registered"); !added) return added;
  }
  return {};
}

Result<void> Wv2WebView::State::add_scripts(const std::vector<PageScript>& scripts) {
  // The runtime confirms each script later; all must be in before the first document starts.
  struct Confirmations {
    // Scripts handed to the runtime and not yet confirmed; the wait below ends when this is back
    // to zero.
    std::size_t pending = 0;
    // Later failures do not overwrite the first, which is the one reported.
    HRESULT first_failure = S_OK;
  };
  // Shared with the handlers, because a confirmation may still arrive after an early return has
  // left this function.
  auto confirmations = std::make_shared<Confirmations>();
  // The page's `ipc` object goes in ahead of the given scripts and without the main-frame wrapper,
  // so it is installed in subframes as well.
  std::vector<std::string> sources{page_ipc_object_script(kTakeWebViewPort)};
  for (const PageScript& script : scripts) sources.push_back(document_script(script));
  for (const std::string& source : sources) {
    auto handler = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, loop,
        [confirmations](HRESULT result, LPCWSTR) {
          --confirmations->pending;
          if (FAILED(result) && SUCCEEDED(confirmations->first_failure)) confirmations->first_failure = result;
          return S_OK;
        });
    // Counted before the call, so a confirmation can never find the unsigned count at zero and
    // wrap it. With two page scripts and the `ipc` object the count reaches at most 3. A refused
    // script is taken off again below.
    ++confirmations->pending;
    const HRESULT result = webview->AddScriptToExecuteOnDocumentCreated(to_wide(source).c_str(), handler.get());
    if (FAILED(result)) {
      --confirmations->pending;
      return checked(result, "a page script could not be installed");
    }
  }
  // Confirmations arrive as messages on this same thread, so a plain wait would block them for
  // ever. The loop handles other messages meanwhile, and a false result means that it ended first.
  if (!loop.run_until([&] { return confirmations->pending == 0; }))
    return fail("the shell ended while the page scripts were being installed");
  return checked(confirmations->first_failure, "a page script could not be installed");
}

void Wv2WebView::State::accept_file_drops() {
  // The window itself takes drops already; the engine's own child windows would take them
  // before it, so those of this process report them to the shell too. Their own targets keep
  // the drags first (the page's drop zones work as before). The position stays in the
  // window's client area.
  const DWORD process = GetCurrentProcessId();
  std::vector<HWND> children;
  EnumChildWindows(
      hwnd,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  Win32NativeWindow* native = &window;
  for (HWND child : children) {
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    if (owner != process) continue;
    auto registered = FileDropTarget::register_for(
        child, [native](const FileDrag& drag) { native->report_file_drag(drag); }, hwnd);
    if (registered)
      drop_windows.push_back(child);
    else
      write_standard_error_line("files dropped on the page will not reach the shell: " + registered.error().message);
  }
}

void Wv2WebView::State::on_scheme_request(ICoreWebView2WebResourceRequestedEventArgs* args) {
  if (closed || !args) return;
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (const HRESULT got = args->get_Request(request.put()); FAILED(got) || !request) {
    report_failure(FAILED(got) ? got : E_POINTER, "a scheme request could not be read");
    return;
  }
  auto read = read_resource_request(request.get());
  if (!read) {
    write_standard_error_line("a scheme request could not be read: " + read.error().message);
    // Left without a response it would go on to the network.
    if (auto put = put_error_response(environment.get(), args, read.error().message); !put)
      write_standard_error_line("a scheme request could not be answered: " + put.error().message);
    return;
  }
  const auto scheme = scheme_of_url(read->url, attributes.schemes, attributes.use_https_scheme);
  // Only the shell's filters bring requests here; anything else the engine loads itself.
  if (!scheme) return;
  if (*scheme == "ipc") {
    if (const auto lost = lost_part_of_call(*read)) {
      // Read as it came the call would be refused, or run without its arguments.
      if (auto put = put_error_response(environment.get(), args, "the web engine did not hand over " + *lost,
                                        ErrorAnswer::Resend);
          !put)
        write_standard_error_line("a scheme request could not be answered: " + put.error().message);
      return;
    }
  }
  auto responder = std::make_shared<Wv2SchemeResponder>(
      environment, ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::retain(args), unanswered);
  sink.on_scheme_request(*scheme, std::move(*read), responder);
  if (auto held = responder->leave_event(); !held) write_standard_error_line(held.error().message);
}

void Wv2WebView::State::on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (closed || !args) return;
  // The bridge posts strings only; anything else did not come from it.
  auto message = text_property(args, &ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString);
  // The URL of the document that posted the message, passed along so the sink can tell which page
  // is speaking.
  auto page = text_property(args, &ICoreWebView2WebMessageReceivedEventArgs::get_Source);
  if (message && page) sink.on_web_message(*message, *page);
}

void Wv2WebView::State::on_navigation_starting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (closed || !args) return;
  auto url = text_property(args, &ICoreWebView2NavigationStartingEventArgs::get_Uri);
  // From here a script would run in the document the navigation makes, whatever the shell
  // decides now.
  leaving = true;
  if (url && !sink.on_navigation_starting(*url)) {
    report_failure(args->put_Cancel(TRUE), "a navigation could not be stopped");
    document_stays();
  }
}

void Wv2WebView::State::document_stays() {
  // A navigation that made no new document leaves the old one in place, and its scripts are
  // still for it.
  if (!leaving) return;
  leaving = false;
  for (const std::string& script : std::exchange(waiting_scripts, {})) {
    if (closed) return;
    if (auto sent = execute(script); !sent) write_standard_error_line(sent.error().message);
  }
}

void Wv2WebView::State::on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
  if (closed || !args) return;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return;
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) {
    reload_renderer();
  } else if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
    // The web view is closed with its browser and must be made anew, which waits for the
    // runtime: not inside its event.
    write_standard_error_line(kBrowserExited);
    std::weak_ptr<State> weak = weak_from_this();
    loop.post([weak] {
      if (auto self = weak.lock()) self->restart_browser();
    });
  }
}

void Wv2WebView::State::on_key(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  if (closed || !args || !keys) return;
  COREWEBVIEW2_KEY_EVENT_KIND kind{};
  UINT key = 0;
  INT data = 0;
  if (FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key)) ||
      FAILED(args->get_KeyEventLParam(&data)))
    return;
  UINT message = 0;
  switch (kind) {
    case COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN: message = WM_KEYDOWN; break;
    case COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN: message = WM_SYSKEYDOWN; break;
    default: return;  // shortcuts act on the key going down
  }
  // As the loop would have seen it, had the key gone to the window.
  const MSG key_message{hwnd, message, key, static_cast<LPARAM>(data), static_cast<DWORD>(GetMessageTime()), {}};
  const auto command = keys(key_message);
  if (!command) return;
  // The runtime waits inside this event and refuses calls made from it: the key is marked
  // handled at once and its command runs on a later turn of the loop, as the system sends an
  // accelerator's (a modal dialog or the window closing must not happen in here).
  report_failure(args->put_Handled(TRUE), "a shortcut key went on to the page");
  PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(*command, 1), 0);
}

std::string Wv2WebView::State::current_url() const {
  if (closed) return {};
  if (!webview) return last_url;  // between a browser's end and its replacement
  return text_property(webview.get(), &ICoreWebView2::get_Source).value_or("");
}

void Wv2WebView::State::close() {
  if (closed) return;
  closed = true;
  detach_runtime();
  if (auto heard = std::exchange(on_closed, nullptr)) heard();
}

Result<void> Wv2WebView::State::execute(const std::string& script) {
  auto done = make_handler<ICoreWebView2ExecuteScriptCompletedHandler>(
      IID_ICoreWebView2ExecuteScriptCompletedHandler, loop, [](HRESULT result, LPCWSTR) {
        // The page may have gone meanwhile; the runtime says so here and nowhere else.
        report_failure(result, "a script could not be run in the page");
        return S_OK;
      });
  return checked(webview->ExecuteScript(to_wide(script).c_str(), done.get()), "a script could not be run in the page");
}

Result<void> Wv2WebView::evaluate_script(const std::string& script) {
  State& state = *m_state;
  if (state.closed || !state.webview) return fail("the web view is gone");
  if (state.leaving) {
    state.waiting_scripts.push_back(script);
    return {};
  }
  return state.execute(script);
}

void Wv2WebView::navigate(const std::string& url) {
  State& state = *m_state;
  // An empty page is where the web view starts; there is nothing to load.
  if (state.closed || !state.webview || url.empty() || url == "about:blank") return;
  state.last_url = url;
  report_failure(state.webview->Navigate(to_wide(url).c_str()), "could not navigate to " + url);
}

std::string Wv2WebView::url() const { return m_state->current_url(); }

PhysicalRect Wv2WebView::bounds() const {
  RECT area{};
  if (m_state->closed || !m_state->controller || FAILED(m_state->controller->get_Bounds(&area))) return {};
  return {{area.left, area.top},
          {static_cast<std::uint32_t>(std::max(0L, area.right - area.left)),
           static_cast<std::uint32_t>(std::max(0L, area.bottom - area.top))}};
}

void Wv2WebView::run_editing_action(std::string_view action) {
  State& state = *m_state;
  const auto keys = editing_key_events(action);
  if (!keys || state.closed || !state.webview) return;
  constexpr std::string_view failed = "an editing item could not act in the page";
  for (const std::string* event : {&keys->press, &keys->release}) {
    auto done = make_handler<ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>(
        IID_ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, state.loop, [failed](HRESULT result, LPCWSTR) {
          report_failure(result, failed);
          return S_OK;
        });
    const HRESULT sent =
        state.webview->CallDevToolsProtocolMethod(kKeyEventMethod.data(), to_wide(*event).c_str(), done.get());
    report_failure(sent, failed);
    if (FAILED(sent)) return;
  }
}

// Still returns the handle after closing, when the window it named may no longer exist.
HWND Wv2WebView::window() const { return m_state->hwnd; }

}  // namespace orlith::win32
