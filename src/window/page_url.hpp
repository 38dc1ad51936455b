#pragma once
// Which URL a window's web view opens, and the application URL that the shell's own pages hang
// off.
#include "base/error.hpp"
#include "base/url.hpp"
#include "config/shell_config.hpp"
#include "platform/platform.hpp"

namespace orlith {

// The configured front-end location when it is a URL, else the shell's own scheme.
Result<Url> application_url(const ShellConfig& config, const PlatformTraits& traits,
                            bool use_https_scheme);

// Resolves the window's page URL; data URLs are refused.
Result<Url> resolve_page_url(const WindowSettings& window, const ShellConfig& config,
                             const PlatformTraits& traits);

}  // namespace orlith
