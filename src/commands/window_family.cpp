/*
 * Answers the window commands and prepares the page script for drag regions. The script is
 * rendered by initialise and kept for page_script to hand out. A call goes through handle to run
 * on a pool worker, which parses the arguments and then either lists the labels, toggles
 * maximising or runs one function from the query table on the UI thread. ShellWindow pointers are
 * used only inside the tasks sent to the UI thread; what comes back to the worker is plain values.
 */
#include "commands/window_family.hpp"

#include <vector>

#include "bridge/command_args.hpp"
#include "bridge/script_text.hpp"
#include "commands/window/query_target.hpp"
#include "commands/answer_on_worker.hpp"
#include "commands/window/window_queries.hpp"

namespace orlith {
namespace embedded {
// `extern` matters here: a const at namespace scope otherwise has internal linkage and could not
// name a definition in another source.
extern const std::string_view bridge_window_drag_js;
}

bool WindowFamily::has_command(std::string_view command) const {
  return find_window_query(command) || command == "get_all_windows" ||
         command == "internal_toggle_maximize";
}

Result<void> WindowFamily::initialise() {
  auto script = render_template(
      embedded::bridge_window_drag_js,
      {{"os_name", script_value_expression(Json(std::string(m_services.platform.traits.os_name)))}});
  if (!script) return std::unexpected(script.error());
  // Stored only after rendering succeeded; until then page_script returns an empty string, not
  // nullopt.
  m_page_script = std::move(*script);
  return {};
}

void WindowFamily::handle(Invocation call, Resolver resolver) {
  answer_on_worker(std::move(resolver), [this, call = std::move(call)] { return run(call); });
}

Result<Json> WindowFamily::run(const Invocation& call) {
  EventLoop& loop = m_services.platform.loop;
  const WindowManager& windows = m_services.windows;

  if (call.command == "get_all_windows") {
    // Takes no arguments, so whatever the page sent is not read at all.
    return ask_ui_thread_for(loop, [&]() -> Result<Json> {
      Json labels = Json::array();
      for (const ShellWindow* window : windows.windows())
        if (!window->destroyed()) labels.push_back(window->label());
      return labels;
    });
  }

  const CommandArgs args(call.command, call.body);
  // The label is read before the commands part ways, so an unreadable one fails even queries that
  // do not use the target, such as cursor_position.
  auto label = read_target_label(args);
  if (!label) return std::unexpected(label.error());
  if (call.command == "internal_toggle_maximize") return toggle_maximize(call, *label);

  PhysicalPosition point;
  if (call.command == "monitor_from_point") {
    auto x = args.get<double>("x");
    if (!x) return std::unexpected(x.error());
    auto y = args.get<double>("y");
    if (!y) return std::unexpected(y.error());
    // Converted on the worker, so the query receives whole pixels: x = 3e9 and y = -7.9 become
    // (2147483647, -7). For other commands the point goes unused.
    point = {saturating_coordinate(*x), saturating_coordinate(*y)};
  }

  // Not null for a command that has_command accepted, since the two names outside the table have
  // returned above.
  const WindowQuery query = find_window_query(call.command);
  const WindowSystem& system = m_services.platform.windows;
  // Capturing by reference works because ask_ui_thread_for waits for the answer while these locals
  // are alive.
  return ask_ui_thread_for(loop, [&]() -> Result<Json> {
    auto target = find_target_window(windows, *label, call.window_label);
    if (!target) return std::unexpected(target.error());
    return query(WindowQueryInputs{**target, system, point});
  });
}

// Reads the state on the UI thread, decides on the worker, then posts the change without waiting
// for it.
Result<Json> WindowFamily::toggle_maximize(const Invocation& call,
                                           const std::optional<std::string>& label) {
  EventLoop& loop = m_services.platform.loop;
  WindowManager& windows = m_services.windows;

  // Both facts come from one look at the window's record, so they describe the same moment.
  struct Toggle {
    std::string label;
    bool resizable = false;
    bool maximized = false;
  };
  auto toggle = ask_ui_thread_for(loop, [&]() -> Result<Toggle> {
    auto target = find_target_window(windows, label, call.window_label);
    if (!target) return std::unexpected(target.error());
    const WindowStateRecord state = (*target)->state();
    return Toggle{(*target)->label(), state.resizable, state.maximized};
  });
  if (!toggle) return std::unexpected(toggle.error());
  // A window that cannot be resized is left as it is, and the page gets null, not an error.
  if (!toggle->resizable) return Json();

  // The answer goes out once the request is on its way; the window changes when the UI thread
  // gets to it, and a window closed meanwhile is simply left alone.
  const bool posted = loop.post([&windows, target = toggle->label, maximize = !toggle->maximized] {
    if (ShellWindow* window = windows.find_window(target); window && !window->destroyed())
      window->native()->set_maximized(maximize);
  });
  if (!posted) return fail(std::string(kUiSendFailed));
  return Json();
}

std::unique_ptr<CommandFamily> make_window_family(ShellServices& services) {
  return std::make_unique<WindowFamily>(services);
}

}  // namespace orlith
