/*
 * Answers three read-only questions about web views: the labels of all of them, and the position
 * or size of one. A call goes from handle to run on a pool worker, which reads the arguments there
 * and then has the UI thread look at the windows. What run returns, value or error, is what the
 * page receives.
 */
#include "commands/webview_family.hpp"

#include "bridge/command_args.hpp"
#include "commands/window/geometry_json.hpp"
#include "commands/window/query_target.hpp"
#include "commands/answer_on_worker.hpp"

namespace orlith {

bool WebviewFamily::has_command(std::string_view command) const {
  return command == "get_all_webviews" || command == "webview_position" ||
         command == "webview_size";
}

// The job owns the call but holds `this` as a bare pointer, so the family must outlive the jobs it
// starts.
void WebviewFamily::handle(Invocation call, Resolver resolver) {
  answer_on_worker(std::move(resolver), [this, call = std::move(call)] { return run(call); });
}

Result<Json> WebviewFamily::run(const Invocation& call) {
  EventLoop& loop = m_services.platform.loop;
  const WindowManager& windows = m_services.windows;

  if (call.command == "get_all_webviews") {
    // Takes no arguments, so whatever the page sent is not read at all.
    return ask_ui_thread_for(loop, [&]() -> Result<Json> {
      Json labels = Json::array();
      for (const ShellWindow* window : windows.windows())
        if (window->webview() && !window->destroyed()) labels.push_back(window->webview_label());
      return labels;
    });
  }

  const CommandArgs args(call.command, call.body);
  auto label = read_target_label(args);
  if (!label) return std::unexpected(label.error());
  // has_command admits three names and the first has returned above, so a false here means
  // webview_size.
  const bool position = call.command == "webview_position";
  return ask_ui_thread_for(loop, [&]() -> Result<Json> {
    auto target = find_target_webview(windows, *label, call.webview_label);
    if (!target) return std::unexpected(target.error());
    // Within the window's client area; the one web view of a window fills it.
    const PhysicalRect bounds = (*target)->webview()->bounds();
    return position ? position_value(bounds.position) : size_value(bounds.size);
  });
}

std::unique_ptr<CommandFamily> make_webview_family(ShellServices& services) {
  return std::make_unique<WebviewFamily>(services);
}

}  // namespace orlith
