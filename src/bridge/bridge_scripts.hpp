#pragma once
// The page bridge as scripts: what every page gets, in the main frame, before its own scripts.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

// The command key of the channel-data fetch: the one key that passes the access check without
// a grant, since the page only collects what the shell parked for it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__SHELL_CHANNEL__|fetch";

// Defines `isShell` and creates `__SHELL_INTERNALS__` with its `plugins` member.
std::string_view globals_script();
// Defines `postMessage`, holding the launch's invoke key in a constant of its own scope.
// Rendered once per launch.
Result<std::string> render_posting_script(std::string_view os_name, std::string_view invoke_key);
// Defines `metadata` with the window's and the web view's labels.
Result<std::string> render_metadata_script(std::string_view window_label,
                                           std::string_view webview_label);
// One function scope: the optional prototype freeze, then the pattern, ipc, core and event
// pieces in that order.
Result<std::string> render_main_script(bool freeze_prototype, std::string_view os_name,
                                       bool use_https_scheme);

}  // namespace orlith
