#pragma once
// Creates the configured windows with their web views and keeps them by label. UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "config/shell_config.hpp"
#include "platform/platform.hpp"
#include "window/shell_window.hpp"

namespace orlith {

struct WindowCreationInputs {
  const ShellConfig& config;
  WindowIconPixels icon;
  std::string posting_script;
};

class WindowManager {
 public:
  WindowManager(Platform& platform, WindowCreationInputs inputs);
  ~WindowManager();

  // Every record with `create` set, in order; the first failure stops and is returned.
  Result<void> create_configured_windows();
  // One window and its web view. On failure nothing is left on screen.
  Result<ShellWindow*> create_window(const WindowSettings& settings);

  ShellWindow* find_window(std::string_view label) const;
  ShellWindow* find_by_webview(std::string_view webview_label) const;
  std::vector<ShellWindow*> windows() const;

  // The application's handlers; set before windows are created.
  WindowHooks& window_hooks() { return m_window_hooks; }
  WebViewHooks& webview_hooks() { return m_webview_hooks; }
  void set_on_last_window_destroyed(std::function<void()> callback);
  // The command families' page scripts, in registration order, installed in every page.
  void set_family_scripts(std::vector<std::string> scripts) { m_family_scripts = std::move(scripts); }

 private:
  // Prepares and creates the web view; returns the URL it is to open first.
  Result<std::string> attach_webview(ShellWindow& window, const WindowSettings& settings);
  void forget(const ShellWindow& window);

  Platform& m_platform;
  WindowCreationInputs m_inputs;
  std::vector<std::string> m_family_scripts;
  WindowHooks m_window_hooks;
  WebViewHooks m_webview_hooks;
  // What the application's hooks see; wraps them so reports of windows that never finished
  // creation go nowhere.
  WindowHooks m_guarded_hooks;
  std::function<void()> m_on_last_window_destroyed;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> m_windows;
  // Windows destroyed while their reports unwind; freed on the next creation or at exit.
  std::vector<std::unique_ptr<ShellWindow>> m_retired;
};

}  // namespace orlith
