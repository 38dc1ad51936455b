#pragma once
// What the shell hands the web engine for one web view: its profile folder, browser arguments
// and engine settings, and whether the installed runtime is usable at all.
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "config/shell_config.hpp"
#include "platform/platform.hpp"

namespace orlith {

// Whether `version` is at least kMinimumRuntimeVersion.
bool is_usable_runtime(std::string_view version);

std::string browser_arguments(const WindowSettings& window);
WebViewSettings engine_settings(const WindowSettings& window);

// The web view's data folder: the window's own, else the identifier's folder in the per-user
// data base. Created with its parents when missing.
Result<std::string> prepare_data_folder(const WindowSettings& window, const ShellConfig& config,
                                        const PlatformTraits& traits, OsServices& os);

// The error the missing-runtime path reports, and the dialog shown before it.
extern const std::string_view kMissingRuntimeError;
TaskDialog missing_runtime_dialog();

}  // namespace orlith
