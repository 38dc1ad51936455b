#include "app/application.hpp"

#include <exception>

#include "app/invoke_key.hpp"
#include "bridge/bridge_scripts.hpp"
#include "window/shell_scheme.hpp"

namespace orlith {

Result<ApplicationBuilder> ApplicationBuilder::create(OsServices& os, const PlatformTraits& traits) {
  ApplicationBuilder builder;
  auto key = generate_invoke_key(os);
  if (!key) return std::unexpected(key.error());
  builder.invoke_key = std::move(*key);
  auto posting = render_posting_script(traits.os_name, builder.invoke_key);
  if (!posting) return std::unexpected(posting.error());
  builder.posting_script = std::move(*posting);
  return builder;
}

Application::Application(Platform& platform, ApplicationBuilder builder,
                         std::unique_ptr<ApplicationContext> context)
    : m_platform(platform),
      m_context(std::move(context)),
      m_invoke_key(std::move(builder.invoke_key)),
      m_families(std::move(builder.families)),
      m_authority(std::move(m_context->catalogue), std::move(m_context->resolved_table)) {
  const WindowIcon& icon = m_context->default_window_icon;
  m_windows = std::make_unique<WindowManager>(
      m_platform, WindowCreationInputs{.config = m_context->config,
                                       .icon = {icon.rgba, icon.width, icon.height},
                                       .posting_script = std::move(builder.posting_script),
                                       .family_scripts = m_families.page_scripts()});
  m_windows->set_on_last_window_destroyed([this] { exit_path(); });
  install_webview_handlers();
}

void Application::install_webview_handlers() {
  WebViewHooks& hooks = m_windows->webview_hooks();
  hooks.on_scheme_request = [](ShellWindow& window, const std::string& scheme, HttpRequest request,
                               std::shared_ptr<SchemeResponder> responder) {
    if (scheme == "shell") {
      responder->respond(answer_shell_scheme(request, window.origin()));
      return;
    }
    // The invoke endpoint answers once the page bridge is in place.
    responder->drop();
  };
  hooks.allow_navigation = [this](ShellWindow&, const std::string& url_text) {
    auto url = Url::parse(url_text);
    if (!url) return true;
    for (const auto& family : m_families.families())
      if (!family->allow_navigation(*url)) return false;
    return true;
  };
}

Result<std::unique_ptr<Application>> Application::build(Platform& platform,
                                                        ApplicationBuilder builder,
                                                        std::unique_ptr<ApplicationContext> context) {
  // Creating the loop's owner makes the process per-monitor DPI aware, once.
  platform.os.make_process_dpi_aware();
  if (auto ok = builder.families.initialise_all(); !ok) return std::unexpected(ok.error());
  return std::unique_ptr<Application>(
      new Application(platform, std::move(builder), std::move(context)));
}

int Application::run() {
  return m_platform.loop.run([this] { on_loop_started(); });
}

void Application::on_loop_started() {
  auto created = m_windows->create_configured_windows();
  if (!created) {
    m_platform.os.write_stderr_line("Failed to setup app: " + created.error().message);
    m_platform.loop.exit(101);
  }
  // The application's own set-up step does nothing and succeeds.
}

void Application::exit_path() {
  // Nothing vetoes the exit request. Windows are put away before the loop ends; a failure to
  // hide one is of no consequence.
  for (ShellWindow* window : m_windows->windows())
    if (window->native() && !window->destroyed()) window->native()->hide();
  m_platform.loop.exit(0);
}

int run_shell(Platform& platform) {
  platform.os.set_current_thread_name("main");

  auto builder = ApplicationBuilder::create(platform.os, platform.traits);
  if (!builder) {
    platform.os.write_stderr_line("error while running application: " + builder.error().message);
    return 101;
  }

  auto context = build_context_on_own_thread(platform.os);
  if (!context) {
    if (context.error().kind == ContextFailure::Kind::ThreadNotCreated)
      platform.os.write_stderr_line("unable to create thread with 8MiB stack: " + context.error().message);
    else
      platform.os.write_stderr_line("the generated application context failed during creation: " +
                                    context.error().message);
    return 101;
  }

  auto app = Application::build(platform, std::move(*builder), std::move(*context));
  if (!app) {
    platform.os.write_stderr_line("error while running application: " + app.error().message);
    return 101;
  }

  try {
    return (*app)->run();
  } catch (const std::exception& e) {
    // A failure inside a task the loop ran ends the process like a start-up failure.
    platform.os.write_stderr_line(std::string("error while running application: ") + e.what());
    return 101;
  }
}

}  // namespace orlith
