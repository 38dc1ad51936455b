/*
 * Ties start-up, the page-to-shell call path and shutdown together. run_shell makes the key and
 * posting script, builds the context, constructs the Application and runs its loop, and the
 * windows are created once that loop has started. A call arrives either as an ipc scheme request
 * or as a posted web message. Both transports turn it into an InvokeRequest plus a delivery
 * callback and pass these to handle_invoke, which checks the key, routes the command and leaves
 * the answer to a Resolver. A DispatchScope shared with the callback decides whether that answer
 * goes out at once or through the loop.
 */
#include "app/application.hpp"

#include <array>
#include <cstring>
#include <exception>

#include "app/dispatch_scope.hpp"
#include "app/invoke_key.hpp"
#include "app/shell_events.hpp"
#include "bridge/bridge_scripts.hpp"
#include "bridge/invoke_key_check.hpp"
#include "bridge/ipc_request.hpp"
#include "bridge/message_answer.hpp"
#include "bridge/posted_message.hpp"
#include "commands/builtin_families.hpp"
#include "commands/command_route.hpp"
#include "window/classify_page.hpp"
#include "window/page_url.hpp"
#include "window/shell_scheme.hpp"
#include "window/unknown_webview.hpp"

namespace orlith {

// The key has to exist before the posting script, which is rendered with it. Either failure
// returns before the builder is handed out, so a caller never sees a key without its script.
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

namespace {

// The returned source holds a reference to `os`, so the platform has to outlive the resource
// tables that draw ids from it. Each call fills four fresh bytes and copies them into the integer
// in the machine's own byte order, which does not matter for a random id. Zero is a possible
// result.
ResourceIdSource os_resource_ids(OsServices& os) {
  return [&os] {
    std::array<std::uint8_t, 4> bytes{};
    if (!os.random_bytes(bytes)) std::terminate();  // the system random source does not fail
    std::uint32_t id = 0;
    std::memcpy(&id, bytes.data(), sizeof id);
    return id;
  };
}

}  // namespace

// Members are initialised in the order the class declares them, not the order written here.
// m_context comes early because the authority and the classifier read it, and they must use the
// member, since the parameter `context` has already been moved from. The catalogue and the
// resolved table are handed over to m_authority, so treat those two fields of m_context as emptied
// afterwards; the configuration stays in place and is used again below.
Application::Application(Platform& platform, ApplicationBuilder builder,
                         std::unique_ptr<ApplicationContext> context)
    : m_platform(platform),
      m_context(std::move(context)),
      m_invoke_key(std::move(builder.invoke_key)),
      m_authority(std::move(m_context->catalogue), std::move(m_context->resolved_table)),
      m_resources(os_resource_ids(platform.os)),
      m_posting_script(std::move(builder.posting_script)),
      m_classifier{application_url(m_context->config, platform.traits, false).value(), {},
                   platform.traits} {
  const WindowIcon& icon = m_context->default_window_icon;
  // These four objects are built in dependency order: the page scripts need the windows, the event
  // bus needs the page scripts, and the services refer to them all. The class declares them in the
  // same order, so they are destroyed in reverse and none outlives what it refers to.
  m_windows = std::make_unique<WindowManager>(
      m_platform, WindowCreationInputs{.config = m_context->config,
                                       .icon = {icon.rgba, icon.width, icon.height},
                                       .posting_script = m_posting_script});
  m_page_scripts = std::make_unique<WindowPageScripts>(*m_windows, m_platform.loop);
  // The label list is worked out anew at each call, so windows opened or closed later are taken
  // into account. A window that has no web view yet, or is already destroyed, is left out.
  m_events = std::make_unique<EventBus>(*m_page_scripts, [this] {
    std::vector<std::string> labels;
    for (ShellWindow* window : m_windows->windows())
      if (window->webview() && !window->destroyed()) labels.push_back(window->webview_label());
    return labels;
  });
  // The services are an aggregate of references into this object, which is why the Application is
  // built on the heap and held by pointer: it must not move once they exist.
  m_services = std::make_unique<ShellServices>(ShellServices{
      .platform = m_platform,
      .context = FamilyContext{.config = m_context->config,
                               .package_info = m_context->package_info,
                               .default_window_icon = m_context->default_window_icon},
      .windows = *m_windows,
      .resources = m_resources,
      .events = *m_events,
      .scripts = *m_page_scripts,
      .channel_data = m_channel_data,
  });
  m_windows->set_on_last_window_destroyed([this] { exit_path(); });
  install_window_handlers();
  install_webview_handlers();
}

Result<std::unique_ptr<Application>> Application::build(Platform& platform,
                                                        ApplicationBuilder builder,
                                                        std::unique_ptr<ApplicationContext> context) {
  // Creating the loop's owner makes the process per-monitor DPI aware, once.
  platform.os.make_process_dpi_aware();
  // The constructor is private, so std::make_unique cannot reach it. From here the unique_ptr owns
  // the application, and a failure in a later step destroys it whole.
  std::unique_ptr<Application> app(new Application(platform, std::move(builder), std::move(context)));
  if (auto ok = app->register_families(); !ok) return std::unexpected(ok.error());
  if (auto ok = app->m_families.initialise_all(); !ok) return std::unexpected(ok.error());
  // The scripts are collected after every family is registered and initialised, and before any
  // window exists, because windows are created only once the loop has started.
  app->m_windows->set_family_scripts(app->m_families.page_scripts());
  return app;
}

Result<void> Application::register_families() {
  ShellServices& services = *m_services;
  using Factory = std::unique_ptr<CommandFamily> (*)(ShellServices&);
  // The order must follow kBuiltinFamilyOrder, as the registry refuses a family that comes out of
  // order. A new family therefore needs its place in both lists.
  static constexpr Factory kInOrder[] = {
      make_path_family, make_event_family,     make_window_family, make_webview_family,
      make_app_family,  make_resources_family, make_image_family,  make_menu_family,
      make_channel_family,
  };
  // A factory that returns null is passed over without an error; the first family the registry
  // refuses ends the registration.
  for (Factory make : kInOrder)
    if (auto family = make(services))
      if (auto ok = m_families.add(std::move(family)); !ok) return ok;
  return {};
}

void Application::install_window_handlers() {
  WindowHooks& hooks = m_windows->window_hooks();
  // Asked per window label: a page listening for this event on its own window takes over the
  // closing, and without such a listener the close is not the page's to handle.
  hooks.close_is_handled_by_page = [this](const ShellWindow& window) {
    return m_events->has_window_listener("shell://close-requested", window.label());
  };
  hooks.on_event = [this](const ShellWindow& window, const WindowEvent& event) {
    emit_window_event(*m_events, window, event);
  };
  hooks.on_created = [this](const ShellWindow& window) {
    (void)m_events->emit("shell://window-created", Json{{"label", window.label()}});
    (void)m_events->emit("shell://webview-created", Json{{"label", window.webview_label()}});
  };
}

void Application::install_webview_handlers() {
  WebViewHooks& hooks = m_windows->webview_hooks();
  hooks.on_scheme_request = [this](ShellWindow& window, const std::string& scheme, HttpRequest request,
                                   std::shared_ptr<SchemeResponder> responder) {
    // Calls to the shell arrive under the ipc scheme and may be answered later, so the responder
    // is handed on. Requests under other schemes are answered here, before the hook returns.
    if (scheme == "ipc") return on_ipc_request(window, std::move(request), std::move(responder));
    responder->respond(answer_shell_scheme(request, window.origin()));
  };
  hooks.on_web_message = [this](ShellWindow& window, std::string_view text, const std::string& url) {
    on_web_message(window, text, url);
  };
  hooks.on_document_started = [this](ShellWindow& window) {
    // What the previous document left behind ends with it: its listeners (a page that kept
    // the window from closing no longer does), the data parked for it, the handles it held
    // (a menu shown in a window stays there: the window holds it too) and what the families
    // kept for it.
    m_events->forget_webview(window.webview_label());
    m_channel_data.drop_webview(window.webview_label());
    m_resources.for_webview(window.webview_label()).clear();
    for (const auto& family : m_families.families()) family->on_document_started(window.page());
  };
  hooks.allow_navigation = [this](ShellWindow&, const std::string& url_text) {
    auto url = Url::parse(url_text);
    if (!url) return true;
    // One refusal is enough: the families after the first that refuses are not asked.
    for (const auto& family : m_families.families())
      if (!family->allow_navigation(*url)) return false;
    return true;
  };
}

void Application::on_ipc_request(ShellWindow& window, HttpRequest request,
                                 std::shared_ptr<SchemeResponder> responder) {
  // Checked before the request is read, so a window that is gone gets the same answer whatever the
  // request holds.
  if (!window.webview() || window.destroyed())
    return responder->respond(unknown_webview_response());
  auto read = read_ipc_request(std::move(request));
  // The reader yields either a finished response, which ends the exchange without any command
  // running, or a call to dispatch.
  if (auto* immediate = std::get_if<HttpResponse>(&read)) return responder->respond(std::move(*immediate));
  EventLoop& loop = m_platform.loop;
  // Shared because the callback may outlive this function, for example when a family keeps the
  // resolver and answers from a worker.
  auto scope = std::make_shared<DispatchScope>();
  handle_invoke(window, std::get<InvokeRequest>(std::move(read)),
                [&loop, responder, scope](InvokeAnswer answer) {
                  // The exchange is completed on the UI thread, whichever thread answered.
                  if (scope->answering_inline())
                    return responder->respond(ipc_answer_response(std::move(answer)));
                  loop.post([responder, answer = std::move(answer)]() mutable {
                    responder->respond(ipc_answer_response(std::move(answer)));
                  });
                });
  // From here even an answer on the UI thread is posted to the loop. For example, a family that
  // answers inside handle responds directly, while one that answers from a later UI task has the
  // matching thread but finds the scope closed.
  scope->close();
  // A dropped call (wrong invoke key) leaves the exchange open until the responder goes; the
  // page's callbacks never run.
}

void Application::on_web_message(ShellWindow& window, std::string_view text,
                                 const std::string& page_url) {
  auto posted = read_posted_message(text, page_url);
  if (!posted) {
    reject_unreadable_message(window, text, posted.error().message);
    return;
  }
  // The ids are copied out now because the request is moved into handle_invoke below, while the
  // answer still needs them.
  const std::uint32_t callback = posted->request.callback;
  const std::uint32_t error = posted->request.error;
  // Two cases rule the channel out for the answer: the call is itself the channel fetch, or the
  // message says that custom protocol calls are blocked for the page.
  const bool channel_allowed =
      posted->request.command != kChannelFetchCommand && !posted->custom_protocol_ipc_blocked;
  // The answer is for the document that called; if another has replaced it, it goes nowhere.
  const PageRef page = window.page();
  auto scope = std::make_shared<DispatchScope>();
  handle_invoke(window, std::move(posted->request),
                [this, page, callback, error, channel_allowed, scope](InvokeAnswer answer) {
                  // The script is built on whichever thread answers, so m_channel_data is reached
                  // from there too; only the evaluation is chosen by the scope.
                  std::string script =
                      message_answer_script(std::move(answer), callback, error, channel_allowed, m_channel_data, page);
                  if (scope->answering_inline())
                    (void)m_page_scripts->evaluate_in_turn_for(page, std::move(script));
                  else
                    (void)m_page_scripts->evaluate_later_for(page, std::move(script));
                });
  scope->close();
}

void Application::reject_unreadable_message(ShellWindow& window, std::string_view text,
                                            const std::string& reason) {
  (void)m_page_scripts->evaluate_now(window.webview_label(), json_error_script(reason));
  // A call whose ids and key can still be read is the bridge's own: its promise settles with the
  // reader's text too, instead of waiting for ever.
  const auto call = salvage_posted_call(text);
  if (!call) return;
  // The salvaged ids are used only if the key matches. Otherwise one line goes to standard error
  // and the call's own promise is not settled.
  if (!invoke_key_matches(call->invoke_key, m_invoke_key)) {
    m_platform.os.write_stderr_line(kInvokeKeyMismatchLine);
    return;
  }
  (void)m_page_scripts->evaluate_now(
      window.webview_label(),
      message_answer_script(Failure{Json(reason)}, call->callback, call->error, false, m_channel_data, window.page()));
}

// The document is part of the lookup, so a new document in the same web view does not inherit the
// origin worked out for the previous one. A URL that does not parse is remembered as a remote page
// as well, so repeating it finds the stored entry.
std::shared_ptr<const PageOrigin> Application::caller_origin(const ShellWindow& window,
                                                              const std::string& url) {
  if (auto known = m_caller_origins.find(window.webview_label(), window.document(), url)) return known;
  // A caller whose URL does not even parse is nobody's own page.
  PageOrigin origin = RemotePage{m_classifier.application_url};
  if (auto page = Url::parse(url)) origin = classify_page(*page, m_classifier);
  return m_caller_origins.remember(window.webview_label(), window.document(), url, std::move(origin));
}

void Application::handle_invoke(ShellWindow& window, InvokeRequest request,
                                std::function<void(InvokeAnswer)> deliver) {
  // Held here: the store may drop it while the command runs.
  const std::shared_ptr<const PageOrigin> origin = caller_origin(window, request.url);

  // On a mismatch `deliver` is dropped without being called, so both transports must cope with a
  // call that never gets an answer.
  if (!invoke_key_matches(request.invoke_key, m_invoke_key)) {
    m_platform.os.write_stderr_line(kInvokeKeyMismatchLine);
    return;
  }

  // Made only after the key check; from here each path either rejects through the resolver or
  // hands it to a family.
  Resolver resolver(std::move(deliver));
  CommandRoute route = route_command(m_authority, m_families, request.command, window.label(),
                                     window.webview_label(), *origin);
  if (auto* rejection = std::get_if<Rejection>(&route)) return resolver.reject(Json(rejection->message));
  // The application has no commands of its own, so a call routed to it ends in a rejection
  // carrying the message.
  if (auto* app_call = std::get_if<AppCall>(&route))
    return resolver.reject(Json(run_app_command(*app_call).message));
  auto& call = std::get<FamilyCall>(route);
  // The family takes over the resolver and may answer before handle returns or later. The labels
  // and the document are recorded now, so a late answer still belongs to the page that called.
  call.family->handle(Invocation{.command = std::move(call.command),
                                 .body = std::move(request.body),
                                 .headers = std::move(request.headers),
                                 .window_label = window.label(),
                                 .webview_label = window.webview_label(),
                                 .document = window.document(),
                                 .grants = std::move(call.entries)},
                      std::move(resolver));
}

int Application::run() {
  return m_platform.loop.run([this] { on_loop_started(); });
}

void Application::on_loop_started() {
  // Windows are created inside the running loop, so a failure cannot be returned to run_shell; it
  // is written out and becomes the loop's exit status.
  auto created = m_windows->create_configured_windows();
  if (!created) {
    m_platform.os.write_stderr_line("Failed to setup app: " + created.error().message);
    m_platform.loop.exit(101);
  }
  // The application's own set-up step does nothing and succeeds.
}

void Application::exit_path() {
  // Nothing vetoes the exit request. What pages hold is released and windows are put away
  // before the loop ends; a failure to hide one is of no consequence.
  m_resources.clear_all();
  // Entries without a native window, or already destroyed, have nothing to hide and are skipped.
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
    // The two kinds differ only in their wording: either the thread never started, or it ran and
    // the build failed. Both end with the same status.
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
