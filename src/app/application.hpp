#pragma once
// The running application: the context, the platform, the access authority, the command
// families, the windows and what pages hold. Built on the main thread; lives until the process
// exits.
#include <functional>
#include <memory>
#include <string>

#include "acl/access_authority.hpp"
#include "app/application_context.hpp"
#include "app/command_registry.hpp"
#include "base/error.hpp"
#include "bridge/channel_data_queue.hpp"
#include "bridge/event_bus.hpp"
#include "bridge/invoke.hpp"
#include "commands/resources/resource_table.hpp"
#include "commands/shell_services.hpp"
#include "platform/platform.hpp"
#include "window/classify_page.hpp"
#include "window/document_origins.hpp"
#include "window/window_manager.hpp"
#include "window/window_page_scripts.hpp"

namespace orlith {

// What start-up fills before the application exists.
struct ApplicationBuilder {
  std::string invoke_key;      // never logged
  std::string posting_script;  // the bridge's posting script, rendered with the key
  // The application defines no commands of its own and has an empty set-up step; its run loop
  // lives on the main thread.
  bool run_loop_on_main_thread = true;

  static Result<ApplicationBuilder> create(OsServices& os, const PlatformTraits& traits);
};

class Application {
 public:
  static Result<std::unique_ptr<Application>> build(Platform& platform, ApplicationBuilder builder,
                                                    std::unique_ptr<ApplicationContext> context);

  // Runs the loop on the calling (main) thread; returns the exit status.
  int run();

  // One call from `window`'s page, from either transport (UI thread). `deliver` takes the
  // answer to the page and may be called from any thread.
  void handle_invoke(ShellWindow& window, InvokeRequest request,
                     std::function<void(InvokeAnswer)> deliver);

  const ApplicationContext& context() const { return *m_context; }
  const AccessAuthority& access_authority() const { return m_authority; }
  const CommandRegistry& families() const { return m_families; }
  WindowManager& windows() { return *m_windows; }
  EventBus& events() { return *m_events; }
  ResourceTables& resources() { return m_resources; }
  ShellServices& services() { return *m_services; }
  Platform& platform() { return m_platform; }
  // For the shell's own tests, which play the page's part.
  const std::string& invoke_key() const { return m_invoke_key; }

 private:
  Application(Platform& platform, ApplicationBuilder builder,
              std::unique_ptr<ApplicationContext> context);
  Result<void> register_families();
  void install_window_handlers();
  void install_webview_handlers();
  void on_ipc_request(ShellWindow& window, HttpRequest request,
                      std::shared_ptr<SchemeResponder> responder);
  void on_web_message(ShellWindow& window, std::string_view text, const std::string& page_url);
  // A posted message the reader refused with `reason`.
  void reject_unreadable_message(ShellWindow& window, std::string_view text, const std::string& reason);
  // Where the page that made a call through `window`'s web view lives, `url` being the URL (or
  // origin) the call gave; read once per document and URL text.
  std::shared_ptr<const PageOrigin> caller_origin(const ShellWindow& window, const std::string& url);
  void on_loop_started();
  // The last window is gone: release what pages hold, put windows away and end with 0.
  void exit_path();

  Platform& m_platform;
  std::unique_ptr<ApplicationContext> m_context;
  std::string m_invoke_key;
  AccessAuthority m_authority;
  ResourceTables m_resources;
  ChannelDataQueue m_channel_data;
  std::unique_ptr<WindowManager> m_windows;
  std::unique_ptr<WindowPageScripts> m_page_scripts;
  std::unique_ptr<EventBus> m_events;
  std::unique_ptr<ShellServices> m_services;
  CommandRegistry m_families;
  std::string m_posting_script;
  // Pages are classed against the application URL; no scheme is registered app-wide.
  PageClassifier m_classifier;
  DocumentOrigins m_caller_origins;
};

// The whole life of the process from entry to exit status: start-up in order, every fatal
// start-up failure as one standard-error line and status 101, the run loop, status 0 at the end.
int run_shell(Platform& platform);

}  // namespace orlith
