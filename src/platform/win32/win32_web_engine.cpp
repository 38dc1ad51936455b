/*
 * Makes web views by turning the runtime's asynchronous creations into calls that run the event
 * loop until the answer is in. create_webview has create_parts fetch an environment for the
 * profile folder, cached or new, and a controller in the window, then attaches a view to them and
 * notes it under its window handle. Other work can run during each wait, so the window and the
 * environment cache are looked at again afterwards. The callbacks given to the view reach the
 * engine only through a weak pointer to m_self, and do nothing of their own once the engine is
 * gone.
 */
#include "platform/win32/win32_web_engine.hpp"

#include <memory>

#include "platform/win32/com_handler.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/wv2_environment_options.hpp"

namespace orlith::win32 {
namespace {

// What the runtime hands to a creation's completion handler.
template <class Object>
struct Creation {
  bool done = false;
  // E_PENDING is a failure code, so a creation that never completed cannot be taken for a success.
  HRESULT result = E_PENDING;
  ComPtr<Object> object;
};

// Starts a creation the runtime completes later through a handler of `Handler`, and runs the
// loop until it has. `start` gets the handler and answers whether the creation began.
template <class Handler, class Object, class Start>
Result<ComPtr<Object>> await_creation(Win32EventLoop& loop, const IID& id, std::string_view what, Start start,
                                      HRESULT* failure = nullptr) {
  // Shared by this frame and the handler: when the loop ends first, this function returns while
  // the runtime may still hold the handler, and a late answer then writes to living memory.
  auto creation = std::make_shared<Creation<Object>>();
  auto handler = make_handler<Handler>(id, loop, [creation](HRESULT result, Object* object) {
    creation->done = true;
    creation->result = result;
    // COM lends a callback its arguments for the length of the call, so the object needs a
    // reference of its own to outlast it.
    creation->object = ComPtr<Object>::retain(object);
    return S_OK;
  });
  if (const HRESULT started = start(handler.get()); FAILED(started))
    return fail(std::string(what) + ": " + hresult_text(started));
  if (!loop.run_until([&] { return creation->done; }))
    return fail(std::string(what) + ": the shell ended first");
  if (FAILED(creation->result)) {
    // Written only when the runtime itself answered with a failure. A creation that never began,
    // an ended loop or an empty answer leaves it untouched, and create_parts tells the cases apart
    // by that.
    if (failure) *failure = creation->result;
    return fail(std::string(what) + ": " + hresult_text(creation->result));
  }
  if (!creation->object) return fail(std::string(what) + ": the runtime answered with nothing");
  return creation->object;
}

}  // namespace

Win32WebEngine::~Win32WebEngine() = default;

std::optional<std::string> Win32WebEngine::runtime_version() const {
  return m_loader ? m_loader->runtime_version() : std::nullopt;
}

Result<std::unique_ptr<WebView>> Win32WebEngine::create_webview(NativeWindow& window,
                                                                const WebViewAttributes& attributes,
                                                                WebViewEventSink& sink) {
  if (!m_loader) return fail("the WebView2 loader is missing");
  // The cast is unchecked: the window must be one of this backend's own.
  auto& native = static_cast<Win32NativeWindow&>(window);
  // The handle is copied before the wait because it stays the key into m_views, and the callbacks
  // need it later.
  const HWND hwnd = native.hwnd();
  if (!hwnd) return fail("the window is gone");
  auto parts = create_parts(attributes.data_directory, attributes.browser_args, hwnd);
  if (!parts) return std::unexpected(parts.error());
  // The window may have gone while the runtime worked.
  if (!native.hwnd()) {
    parts->controller->Close();
    return fail("the window is gone");
  }

  std::weak_ptr<Win32WebEngine*> engine = m_self;
  auto view = Wv2WebView::attach(
      m_loop, native, std::move(*parts), attributes, sink,
      [engine](const MSG& message) -> std::optional<UINT> {
        auto self = engine.lock();
        return self && (*self)->m_keys ? (*self)->m_keys(message) : std::nullopt;
      },
      [engine, hwnd, folder = attributes.data_directory,
       arguments = attributes.browser_args](ICoreWebView2Environment* dead) -> Result<RuntimeParts> {
        // Makes new parts for a view whose environment has died. The dead environment must leave
        // the cache first, or create_parts would find it there and hand it out again.
        auto self = engine.lock();
        if (!self) return fail("the web engine is gone");
        // The environment went with its browser; a window that shares it may have made the
        // next one already.
        if (auto it = (*self)->m_environments.find(folder); it != (*self)->m_environments.end() && it->second.get() == dead)
          (*self)->m_environments.erase(it);
        return (*self)->create_parts(folder, arguments, hwnd);
      },
      [engine, hwnd] {
        // m_views holds plain pointers without ownership, so a view's entry has to go when the
        // view does, or run_editing_action would call into a dead object.
        if (auto self = engine.lock()) (*self)->m_views.erase(hwnd);
      });
  if (!view) return std::unexpected(view.error());
  // Moving the unique_ptr to the caller below does not move the view itself, so the noted address
  // stays valid.
  m_views[hwnd] = view->get();
  return std::unique_ptr<WebView>(std::move(*view));
}

bool Win32WebEngine::run_editing_action(HWND window, std::string_view action) {
  auto it = m_views.find(window);
  if (it == m_views.end()) return false;
  it->second->run_editing_action(action);
  return true;
}

Result<ComPtr<ICoreWebView2Environment>> Win32WebEngine::environment_for(const std::string& data_directory,
                                                                         const std::string& browser_arguments) {
  // The folder alone is the key: while its environment is cached, other browser arguments passed
  // for the same folder have no effect.
  if (auto it = m_environments.find(data_directory); it != m_environments.end()) return it->second;
  const std::wstring folder = to_wide(data_directory);
  std::string arguments = browser_arguments;
  // The space goes in only between two non-empty parts: "--a" and "--b" give "--a --b", while an
  // empty first part gives just "--b".
  if (!m_extra_browser_arguments.empty())
    arguments += (arguments.empty() ? "" : " ") + m_extra_browser_arguments;
  auto options = EnvironmentOptions::create(arguments);
  // The lambda borrows the folder and the options by reference, which holds because await_creation
  // calls it at once, while both are still alive.
  auto environment =
      await_creation<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>(
          m_loop, IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
          "the web engine could not start", [&](ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
            // No browser folder: the loader finds the installed runtime.
            return m_loader->create_environment(nullptr, folder.empty() ? nullptr : folder.c_str(), options.get(),
                                                done);
          });
  if (!environment) return environment;
  // A second window meanwhile may have made it already; the first one made is the one kept.
  return m_environments.emplace(data_directory, std::move(*environment)).first->second;
}

Result<ComPtr<ICoreWebView2Controller>> Win32WebEngine::create_controller(ICoreWebView2Environment& environment,
                                                                          HWND window, HRESULT* failure) {
  return await_creation<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>(
      m_loop, IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      "the web view could not be created",
      [&](ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
        return environment.CreateCoreWebView2Controller(window, done);
      },
      failure);
}

Result<RuntimeParts> Win32WebEngine::create_parts(const std::string& data_directory,
                                                  const std::string& browser_arguments, HWND window) {
  // The loop has no condition of its own and ends only by returning: with the parts, with an
  // environment error, which is not tried again, or with the last controller error.
  for (int attempt = 1;; ++attempt) {
    auto environment = environment_for(data_directory, browser_arguments);
    if (!environment) return std::unexpected(environment.error());
    // Set afresh on every pass, so that S_OK after a failed creation means the runtime gave no
    // failure this time.
    HRESULT failure = S_OK;
    auto controller = create_controller(*environment->get(), window, &failure);
    if (controller) return RuntimeParts{std::move(*environment), std::move(*controller)};
    // The runtime names a wrong state (a window already hosting one, say) when trying again
    // cannot help; the creation's own failure (not the runtime's answer) neither.
    if (attempt == kCreationAttempts || failure == S_OK || failure == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) ||
        !IsWindow(window))
      return std::unexpected(controller.error());
    // Without this the next pass would get the same environment from the cache. With three
    // attempts the first two failures drop it, and the third returns its error above.
    m_environments.erase(data_directory);
  }
}

}  // namespace orlith::win32
