#pragma once
// Which window or web view a query is about: the one named by the `label` argument, else the
// one whose page sent the call.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "bridge/command_args.hpp"
#include "window/window_manager.hpp"

namespace orlith {

inline constexpr std::string_view kWindowNotFound = "window not found";
inline constexpr std::string_view kWebviewNotFound = "webview not found";

// The optional `label` argument; none when it is absent, null or empty.
Result<std::optional<std::string>> read_target_label(const CommandArgs& args);

// UI thread only. The window labelled `label`, else the caller's window.
Result<ShellWindow*> find_target_window(const WindowManager& windows,
                                        const std::optional<std::string>& label,
                                        std::string_view caller_window);
// UI thread only. The window whose web view is labelled `label`, else the caller's web view's.
Result<ShellWindow*> find_target_webview(const WindowManager& windows,
                                         const std::optional<std::string>& label,
                                         std::string_view caller_webview);

}  // namespace orlith
