// The runtime double's entry points (the loader's two functions), its queue of work for later
// turns of the UI thread's loop, and the test-facing side of each web view.
#include "runtime_double.hpp"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "double_objects.hpp"

namespace orlith::win32::testing {
namespace detail {
namespace {

// These two counts belong to the process, not to one double, so a test can still read them after a
// double is gone and find what the shell failed to release.
std::atomic<long> g_live_objects{0};
std::atomic<long> g_held_handlers{0};
// Raised before use, so the first token is 1 and zero stays free to mean no registration.
std::atomic<INT64> g_last_token{0};
// The loader's functions are plain functions without a context argument; this pointer is how they
// find the double.
DoubleState* g_current = nullptr;
unsigned long g_doubles_made = 0;

// The message the double posts its window for each queued job; private to that window.
constexpr UINT kRunJob = WM_APP + 0x2D0;
constexpr wchar_t kWindowClass[] = L"OrlithWebView2RuntimeDouble";

LRESULT CALLBACK double_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunJob) {
    // The user data is null until create_message_window sets it, which is after the window has
    // received its creation messages. Each message runs at most one job, so jobs are spread over
    // turns of the loop.
    if (auto* state = reinterpret_cast<DoubleState*>(GetWindowLongPtrW(window, GWLP_USERDATA))) state->run_next();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

HWND create_message_window(DoubleState& state) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  // RegisterClassExW rejects a structure whose size is not filled in.
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = double_window_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  // Registered once per process; later doubles find it there.
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  // A message-only window: it is never shown and gets no broadcasts, but posted messages reach it
  // through the thread's ordinary message loop.
  const HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // Ties the window to its double. The state must outlive the window, which its destructor sees to
  // by destroying the window itself.
  if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  return window;
}

// One text of the shell's options object; none (or a failed call) reads as empty.
std::wstring read_option(ICoreWebView2EnvironmentOptions* options,
                         HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*getter)(LPWSTR*)) {
  LPWSTR text = nullptr;
  if (FAILED((options->*getter)(&text))) return {};
  // By COM convention the string belongs to the caller, so it is taken over here, not just copied.
  return take_task_memory_text(text);
}

// What the real loader answers where no runtime is installed.
HRESULT no_runtime() { return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data_folder,
                                          ICoreWebView2EnvironmentOptions* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  DoubleState* state = current_double();
  // With no double alive the answer is the same as for a double whose version is empty.
  if (!state) return no_runtime();
  DoubleEnvironmentRequest request;
  request.browser_folder = text_of(browser_folder);
  request.user_data_folder = text_of(user_data_folder);
  if (options) {
    request.had_options = true;
    request.browser_arguments = read_option(options, &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments);
    request.target_version = read_option(options, &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion);
  }
  // Recorded before the remaining checks, so a request that fails for want of a handler or a
  // runtime still shows up in the test.
  state->environment_requests.push_back(std::move(request));
  if (!handler) return E_INVALIDARG;
  // A missing runtime is reported by the return value alone; the handler is not called. A failing
  // environment_result, in contrast, is accepted here and reaches the handler on a later turn.
  if (state->owner.version.empty()) return no_runtime();
  // Read now, so changing environment_result after the call does not affect a request already
  // queued.
  const HRESULT result = state->owner.environment_result;
  auto job = [state, result, held = Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler)] {
    if (FAILED(result)) {
      held.get()->Invoke(result, nullptr);
      return;
    }
    // Counted when the job runs and succeeds: a request still waiting, failed or dropped does not
    // add to it.
    ++state->environments_created;
    // The handler must take its own reference to keep the environment, since this one ends with
    // the job.
    const auto environment = make<EnvironmentObject>(*state);
    held.get()->Invoke(S_OK, environment.get());
  };
  return state->later(std::move(job)) ? S_OK : E_UNEXPECTED;
}

// The folder argument is ignored: the answer depends on the current double's version alone.
HRESULT STDAPICALLTYPE available_version(PCWSTR, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  const DoubleState* state = current_double();
  if (!state || state->owner.version.empty()) return no_runtime();
  // The caller receives its own copy in task memory and has to free it.
  return copy_to_task_memory(state->owner.version, version);
}

}  // namespace

void count_object(long change) { g_live_objects += change; }
void count_handler(long change) { g_held_handlers += change; }

// Tokens are unique across events, web views and doubles, so a token used on the wrong event does
// not happen to match another registration there.
EventRegistrationToken next_token() {
  EventRegistrationToken token{};
  token.value = ++g_last_token;
  return token;
}

DoubleState* current_double() { return g_current; }

// The serial differs for each double, even when a new one is placed at the address of an earlier
// one.
DoubleState::DoubleState(RuntimeDouble& double_owner)
    : owner(double_owner), serial(++g_doubles_made), m_window(create_message_window(*this)) {
  // Throwing from the constructor skips the destructor, which is right here because there is no
  // window to destroy.
  if (!m_window) throw std::runtime_error("the runtime double could not create its message window");
}

DoubleState::~DoubleState() {
  // Done while the window still exists, because releasing a job's handler may run shell code that
  // queues another job and posts to it.
  drop_jobs();
  DestroyWindow(m_window);
}

// PostMessageW can fail, for instance when the thread's message queue is full, so the outcome is
// passed back to the caller. The message carries no data: run_next takes whichever job is first.
bool DoubleState::post_one() { return PostMessageW(m_window, kRunJob, 0, 0) != FALSE; }

void DoubleState::run_next() {
  // A message left from an earlier double's window (handles are reused) finds nothing to do.
  if (m_jobs.empty()) return;
  // Out of the queue before it runs: it may queue more, or run a nested loop that runs them.
  const std::unique_ptr<Job> job = std::move(m_jobs.front());
  // The front entry is an empty pointer by now; it is removed before the job runs, so a nested
  // loop does not meet it.
  m_jobs.pop_front();
  // The job is destroyed when this function returns, which is when the handler it held is let go.
  job->run();
}

void DoubleState::drop_jobs() {
  // Releasing what a job holds may call the shell, which may queue more.
  while (!m_jobs.empty()) {
    // The jobs are destroyed at the end of each pass, while m_jobs is already empty and ready for
    // new ones. Whatever is queued in the meantime is caught by the next pass.
    std::deque<std::unique_ptr<Job>> jobs = std::move(m_jobs);
    // A moved-from deque is valid but its contents are unspecified; clearing makes it surely empty
    // for the loop's test.
    m_jobs.clear();
  }
}

}  // namespace detail

// --- RuntimeDouble

RuntimeDouble::RuntimeDouble() : m_state(std::make_unique<detail::DoubleState>(*this)) {
  // The new state is already built at this point; when this throws, m_state destroys it along with
  // its window, and the existing double stays current.
  if (detail::g_current) throw std::logic_error("only one runtime double may exist at a time");
  detail::g_current = m_state.get();
}

RuntimeDouble::~RuntimeDouble() {
  // The completions still queued let go of the shell's handlers unrun, as a runtime that
  // goes away would.
  m_state->drop_jobs();
  // Cleared after the jobs are dropped, so shell code that runs during their release still finds
  // this double. From here on the loader's functions answer that there is no runtime.
  if (detail::g_current == m_state.get()) detail::g_current = nullptr;
}

// The functions are not bound to this object: a loader kept past this double's life reaches
// whichever double is current then, or reports no runtime.
WebView2Loader RuntimeDouble::loader() const {
  WebView2Loader loader;
  loader.create_environment = &detail::create_environment;
  loader.available_version = &detail::available_version;
  return loader;
}

const std::vector<DoubleEnvironmentRequest>& RuntimeDouble::environment_requests() const {
  return m_state->environment_requests;
}

int RuntimeDouble::environments_created() const { return m_state->environments_created; }

std::vector<DoubleWebView*> RuntimeDouble::webviews() const {
  std::vector<DoubleWebView*> webviews;
  // The pointers stay good as more web views are created, because each object is held by its own
  // unique_ptr, and they last until the double is destroyed.
  for (const auto& webview : m_state->webviews) webviews.push_back(webview.get());
  return webviews;
}

long RuntimeDouble::live_objects() { return detail::g_live_objects; }
long RuntimeDouble::held_handlers() { return detail::g_held_handlers; }

// --- DoubleWebView

DoubleWebView::DoubleWebView(std::shared_ptr<detail::WebViewState> state) : m_state(std::move(state)) {}
DoubleWebView::~DoubleWebView() = default;

// The getters from here on read the shared state and not the COM objects, so they still answer
// after a close and after the shell has released everything.
HWND DoubleWebView::parent_window() const { return m_state->parent; }
bool DoubleWebView::visible() const { return m_state->visible; }
RECT DoubleWebView::bounds() const { return m_state->bounds; }
int DoubleWebView::parent_position_notifications() const { return m_state->parent_position_notifications; }
// Also true after browser_exits, which closes the web view without a call from the shell.
bool DoubleWebView::closed() const { return m_state->closed; }
const std::vector<std::pair<std::wstring, std::wstring>>& DoubleWebView::protocol_calls() const {
  return m_state->protocol_calls;
}
int DoubleWebView::calls_in_key_events() const { return m_state->calls_in_key_event; }
int DoubleWebView::focus_moves() const { return m_state->focus_moves; }
const DoubleSettings& DoubleWebView::settings() const { return m_state->settings; }
const std::vector<std::wstring>& DoubleWebView::document_scripts() const { return m_state->document_scripts; }
const std::vector<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>& DoubleWebView::resource_filter_sources() const {
  // Entry i belongs to entry i of resource_filters().
  return m_state->resource_filter_sources;
}

const std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>>& DoubleWebView::resource_filters() const {
  return m_state->resource_filters;
}
const std::vector<std::wstring>& DoubleWebView::executed_scripts() const { return m_state->executed_scripts; }
// Navigate calls as made; whether one went through shows in source().
const std::vector<std::wstring>& DoubleWebView::navigations() const { return m_state->navigations; }
int DoubleWebView::reloads() const { return m_state->reloads; }
std::wstring DoubleWebView::source() const { return m_state->source; }

// The page's actions reach the shell only while the web view's object lives and is not closed.
const DoubleExchange& DoubleWebView::request(const std::wstring& method, const std::wstring& uri,
                                             const DoubleHeaders& headers, const std::string& body) {
  // Added before the web view is looked for, so a request made after the object is gone still
  // yields an exchange, left in its initial state. It is kept in the state because a deferred
  // answer is written into it later.
  DoubleExchange& exchange = m_state->exchanges.emplace_back();
  if (detail::WebViewObject* webview = m_state->webview) webview->request(exchange, method, uri, headers, body);
  return exchange;
}

void DoubleWebView::post_message(const std::wstring& source, const std::optional<std::wstring>& text) {
  if (detail::WebViewObject* webview = m_state->webview) webview->post_message(source, text);
}

bool DoubleWebView::page_navigates(const std::wstring& uri) {
  detail::WebViewObject* webview = m_state->webview;
  // The true marks the navigation as started by the user, where the shell's own Navigate passes
  // false. A web view that is gone counts as a navigation that did not go ahead.
  return webview && webview->navigate(uri, true);
}

void DoubleWebView::renderer_exits() {
  if (detail::WebViewObject* webview = m_state->webview)
    webview->process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
}

void DoubleWebView::browser_exits() {
  if (detail::WebViewObject* webview = m_state->webview)
    webview->process_fails(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
}

bool DoubleWebView::accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data) {
  detail::ControllerObject* controller = m_state->controller;
  // With the controller gone or closed no handler runs, and the key counts as not handled.
  return controller && controller->key_press(kind, virtual_key, key_data);
}

}  // namespace orlith::win32::testing
