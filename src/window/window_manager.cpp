/*
 * Creates the shell's windows with their web views, keeps them in a map by label and passes their
 * reports on to the application. Creating a window checks its labels, opens the native window,
 * attaches the web view, registers the result and only then starts navigation; a failure earlier
 * registers nothing. Window reports go through guarded hooks, which drop those of a window that is
 * not in the map. A registered window that is destroyed moves to a retired list, which the next
 * creation empties.
 */
#include "window/window_manager.hpp"

#include "window/classify_page.hpp"
#include "window/labels.hpp"
#include "window/page_url.hpp"
#include "window/script_list.hpp"
#include "window/unknown_webview.hpp"
#include "window/webview_environment.hpp"
#include "window/window_attributes.hpp"
#include "window/window_origin.hpp"

namespace orlith {

WindowManager::WindowManager(Platform& platform, WindowCreationInputs inputs)
    : m_platform(platform), m_inputs(std::move(inputs)) {
  // The address is compared as well as the label, so a window still being built or already retired
  // is not taken for a registered one with the same label.
  auto registered = [this](const ShellWindow& w) {
    auto it = m_windows.find(w.label());
    return it != m_windows.end() && it->second.get() == &w;
  };
  // An unregistered window or an unset hook answers false, meaning that no page takes over the
  // close request.
  m_guarded_hooks.close_is_handled_by_page = [this, registered](const ShellWindow& w) {
    return registered(w) && m_window_hooks.close_is_handled_by_page &&
           m_window_hooks.close_is_handled_by_page(w);
  };
  m_guarded_hooks.on_event = [this, registered](const ShellWindow& w, const WindowEvent& e) {
    if (registered(w) && m_window_hooks.on_event) m_window_hooks.on_event(w, e);
  };
  // The order matters: the application's hook runs while the window can still be found by label,
  // and the map is tested for emptiness only after the window has left it. A repeated report finds
  // nothing registered and stops at the first line.
  m_guarded_hooks.on_destroyed = [this, registered](const ShellWindow& w) {
    if (!registered(w)) return;
    if (m_window_hooks.on_destroyed) m_window_hooks.on_destroyed(w);
    forget(w);
    if (m_windows.empty() && m_on_last_window_destroyed) m_on_last_window_destroyed();
  };
}

WindowManager::~WindowManager() = default;

void WindowManager::set_on_last_window_destroyed(std::function<void()> callback) {
  m_on_last_window_destroyed = std::move(callback);
}

void WindowManager::forget(const ShellWindow& window) {
  auto it = m_windows.find(window.label());
  if (it == m_windows.end()) return;
  // The window's own report is still on the stack; keep the object alive until later.
  m_retired.push_back(std::move(it->second));
  // The entry now holds an empty pointer, which find_by_webview would dereference, so it must not
  // stay in the map.
  m_windows.erase(it);
}

// Stops at the first failure; windows created before it stay open.
Result<void> WindowManager::create_configured_windows() {
  for (const auto& settings : m_inputs.config.windows) {
    if (!settings.create) continue;
    auto window = create_window(settings);
    if (!window) return std::unexpected(window.error());
  }
  return {};
}

Result<ShellWindow*> WindowManager::create_window(const WindowSettings& settings) {
  // Frees the windows retired so far, so this must not run while a retired window's own report is
  // still on the stack, as it is during the last-window callback.
  m_retired.clear();
  if (settings.parent && !find_window(*settings.parent)) return fail("window not found");
  if (auto ok = check_label(settings.label); !ok) return std::unexpected(ok.error());
  if (find_window(settings.label)) return fail(window_label_in_use_message(settings.label));
  // The web view takes the window's label, so the name must be free among web views too.
  if (find_by_webview(settings.label)) return fail(webview_label_in_use_message(settings.label));

  // The window object comes first because the native window needs it as its event sink. Reports
  // that arrive during creation are dropped by the guards.
  auto window = std::make_unique<ShellWindow>(settings.label, m_guarded_hooks, m_webview_hooks);
  auto native = m_platform.windows.create_window(window_attributes(settings, m_inputs.icon), *window);
  if (!native) return std::unexpected(native.error());
  // Read before the move below, which leaves this pointer empty.
  const double scale = (*native)->scale_factor();
  // The record starts from the settings, not from live reads, apart from the scale. A hidden
  // window counts as unfocused even when its settings ask for focus.
  window->attach_native(std::move(*native),
                        WindowStateRecord{.fullscreen = settings.fullscreen,
                                          .maximized = settings.maximized,
                                          .focused = settings.visible && settings.focus,
                                          .decorated = settings.decorations,
                                          .resizable = settings.resizable,
                                          .maximizable = settings.maximizable,
                                          .minimizable = settings.minimizable,
                                          .closable = settings.closable,
                                          .scale_factor = scale});

  auto first_url = attach_webview(*window, settings);
  if (!first_url) {
    // Not registered yet, so its destruction reaches no page and does not end the loop.
    window->destroy();
    return std::unexpected(first_url.error());
  }
  // Taken before the move into the map; the object itself stays at the same address.
  ShellWindow* result = window.get();
  m_windows.emplace(settings.label, std::move(window));
  if (m_window_hooks.on_created) m_window_hooks.on_created(*result);
  // The first navigation starts once the window is known, so its reports reach the application.
  result->webview()->navigate(*first_url);
  return result;
}

Result<std::string> WindowManager::attach_webview(ShellWindow& window,
                                                  const WindowSettings& settings) {
  const ShellConfig& config = m_inputs.config;
  const PlatformTraits& traits = m_platform.traits;

  auto url = resolve_page_url(settings, config, traits);
  if (!url) return std::unexpected(url.error());

  auto scripts = build_script_list(ScriptListInputs{
      .posting_script = m_inputs.posting_script,
      .window_label = settings.label,
      .webview_label = settings.label,
      .freeze_prototype = config.security.freeze_prototype,
      .use_https_scheme = settings.use_https_scheme,
      .os_name = traits.os_name,
      .family_scripts = m_family_scripts,
  });
  if (!scripts) return std::unexpected(scripts.error());

  // Schemes registered with the whole application come first; this product has none.
  const std::vector<std::string> schemes = {"shell", "ipc"};
  std::string origin = window_origin(*url, settings.use_https_scheme);

  // A folder created here stays on disk even if a later step fails.
  auto data_folder = prepare_data_folder(settings, config, traits, m_platform.os);
  if (!data_folder) return std::unexpected(data_folder.error());

  if (traits.runtime_may_be_missing) {
    const auto version = m_platform.engine.runtime_version();
    // An absent runtime and one that is too old end the same way: the dialog is shown first, and
    // the error is returned once it is dismissed.
    if (!version || !is_usable_runtime(*version)) {
      m_platform.windows.show_task_dialog(missing_runtime_dialog());
      return fail("runtime error: " + std::string(kMissingRuntimeError));
    }
  }

  WebViewAttributes attributes{
      .label = settings.label,
      .url = url->href(),
      .data_directory = *data_folder,
      .browser_args = browser_arguments(settings),
      .user_agent = settings.user_agent,
      .settings = engine_settings(settings),
      .schemes = schemes,
      .use_https_scheme = settings.use_https_scheme,
      .scripts = std::move(*scripts),
      .drag_drop = settings.drag_drop_enabled,
      .unknown_view_answer = unknown_webview_response(),
  };
  auto webview = m_platform.engine.create_webview(*window.native(), attributes, window);
  if (!webview) return std::unexpected(webview.error());
  window.attach_webview(settings.label, std::move(*webview), std::move(origin));
  // The caller navigates to this text, the same URL the engine was given in the attributes.
  return attributes.url;
}

ShellWindow* WindowManager::find_window(std::string_view label) const {
  auto it = m_windows.find(label);
  return it == m_windows.end() ? nullptr : it->second.get();
}

ShellWindow* WindowManager::find_by_webview(std::string_view webview_label) const {
  for (const auto& [label, window] : m_windows)
    if (window->webview() && window->webview_label() == webview_label) return window.get();
  return nullptr;
}

// The list is a copy, so windows may leave the map while a caller loops over it. The pointers own
// nothing: a destroyed window's stays valid only until the next create_window.
std::vector<ShellWindow*> WindowManager::windows() const {
  std::vector<ShellWindow*> out;
  for (const auto& [label, window] : m_windows) out.push_back(window.get());
  return out;
}

}  // namespace orlith
