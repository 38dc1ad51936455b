/*
 * Works out which window a query means in two steps: the label is read from the arguments, then
 * the lookup takes that label or, without one, the caller's own. A label that matches nothing is
 * an error and does not fall back to the caller.
 */
#include "commands/window/query_target.hpp"

namespace orlith {

Result<std::optional<std::string>> read_target_label(const CommandArgs& args) {
  auto label = args.get_optional<std::string>("label");
  if (!label) return std::unexpected(label.error());
  // This is a success holding no label, so {"label": ""} targets the caller.
  if (*label && (*label)->empty()) return std::optional<std::string>{};
  return label;
}

Result<ShellWindow*> find_target_window(const WindowManager& windows,
                                        const std::optional<std::string>& label,
                                        std::string_view caller_window) {
  ShellWindow* window = windows.find_window(label ? std::string_view(*label) : caller_window);
  if (!window || window->destroyed()) return fail(std::string(kWindowNotFound));
  return window;
}

Result<ShellWindow*> find_target_webview(const WindowManager& windows,
                                         const std::optional<std::string>& label,
                                         std::string_view caller_webview) {
  ShellWindow* window = windows.find_by_webview(label ? std::string_view(*label) : caller_webview);
  // A window the manager still finds may already be destroyed; it counts as not found too.
  if (!window || window->destroyed()) return fail(std::string(kWebviewNotFound));
  return window;
}

}  // namespace orlith
