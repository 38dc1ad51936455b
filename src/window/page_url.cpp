/*
 * Works out the URL a window's page loads from. An app path is resolved against the application
 * URL, any other page gives its own URL, and both then pass the same scheme check.
 */
#include "window/page_url.hpp"

namespace orlith {

Result<Url> application_url(const ShellConfig& config, const PlatformTraits& traits,
                            bool use_https_scheme) {
  if (config.frontend_location)
    if (const auto* url = std::get_if<Url>(&*config.frontend_location)) return *url;
  return Url::parse(traits.scheme_base_url("shell", use_https_scheme));
}

Result<Url> resolve_page_url(const WindowSettings& window, const ShellConfig& config,
                             const PlatformTraits& traits) {
  Result<Url> resolved = std::visit(
      [&](const auto& page) -> Result<Url> {
        using T = std::decay_t<decltype(page)>;
        if constexpr (std::is_same_v<T, AppPath>) {
          auto app = application_url(config, traits, window.use_https_scheme);
          if (!app) return app;
          // The index page is the application URL itself, without a file name; "about.html" would
          // be joined to it instead.
          if (page.path == "index.html") return app;
          auto joined = Url::parse(page.path, &*app);
          if (!joined) return fail("invalid app path " + page.path + ": " + joined.error().message);
          return joined;
        } else {
          return page.url;
        }
      },
      window.url);
  // Tested on the final result, so a data URL configured as the frontend location is refused too.
  if (resolved && resolved->scheme() == "data")
    return fail("data URLs are not supported as the page of a web view");
  return resolved;
}

}  // namespace orlith
