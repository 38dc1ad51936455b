#pragma once
// The running application: the context, the platform, the access authority, the command
// families and the windows. Built on the main thread; lives until the process exits.
#include <memory>
#include <string>

#include "acl/access_authority.hpp"
#include "app/application_context.hpp"
#include "app/command_registry.hpp"
#include "base/error.hpp"
#include "platform/platform.hpp"
#include "window/window_manager.hpp"

namespace orlith {

// What start-up fills before the application exists.
struct ApplicationBuilder {
  std::string invoke_key;     // never logged
  std::string posting_script; // the bridge's posting script, rendered with the key
  CommandRegistry families;   // empty until the application is built
  // The application defines no commands of its own and has an empty set-up step.
  bool run_loop_on_main_thread = true;

  static Result<ApplicationBuilder> create(OsServices& os, const PlatformTraits& traits);
};

class Application {
 public:
  static Result<std::unique_ptr<Application>> build(Platform& platform, ApplicationBuilder builder,
                                                    std::unique_ptr<ApplicationContext> context);

  // Runs the loop on the calling (main) thread; returns the exit status.
  int run();

  const ApplicationContext& context() const { return *m_context; }
  const AccessAuthority& access_authority() const { return m_authority; }
  const CommandRegistry& families() const { return m_families; }
  WindowManager& windows() { return *m_windows; }
  Platform& platform() { return m_platform; }
  const std::string& invoke_key() const { return m_invoke_key; }

 private:
  Application(Platform& platform, ApplicationBuilder builder,
              std::unique_ptr<ApplicationContext> context);
  void install_webview_handlers();
  void on_loop_started();
  // The last window is gone: release what pages hold, put windows away and end with 0.
  void exit_path();

  Platform& m_platform;
  std::unique_ptr<ApplicationContext> m_context;
  std::string m_invoke_key;
  CommandRegistry m_families;
  AccessAuthority m_authority;
  std::unique_ptr<WindowManager> m_windows;
};

// The whole life of the process from entry to exit status: start-up in order, every fatal
// start-up failure as one standard-error line and status 101, the run loop, status 0 at the end.
int run_shell(Platform& platform);

}  // namespace orlith
