/*
 * Builds the one configuration record from fixed values and the linked site's host. That host
 * determines the login URL, which serves as the main window's page, the frontend location and the
 * development URL. Settings not assigned here keep the defaults of their structs.
 */
#include "config/shell_config.hpp"

namespace orlith {

// The pieces join into one string; the space ending the second keeps 'unsafe-inline' and
// 'unsafe-eval' separate.
const std::string_view kContentSecurityPolicy =
    "default-src * 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; connect-src * 'self' ws: wss:; "
    "img-src * 'self' data: blob:; font-src * 'self' data:; script-src * 'self' 'unsafe-inline' "
    "'unsafe-eval'; style-src * 'self' 'unsafe-inline'";

std::string login_url_text() { return "https://" + std::string(app_host()) + "/login"; }

Result<ShellConfig> build_shell_config() {
  ShellConfig config;
  config.product_name = "Orlith";
  config.version = "1.0.0";
  config.identifier = "com.orlith.cloud";

  // The URL is parsed once per use, as three independent values.
  const std::string login = login_url_text();
  auto window_url = Url::parse(login);
  auto frontend = Url::parse(login);
  auto development = Url::parse(login);
  if (!window_url || !frontend || !development)
    return fail("the login URL " + login + " does not parse");

  WindowSettings main;
  main.label = "main";
  main.url = ExternalUrl{*window_url};
  main.title = "Orlith - Business Management Platform";
  main.width = 1400;
  main.height = 900;
  main.min_width = 1024;
  main.min_height = 700;
  main.center = true;
  config.windows.push_back(std::move(main));

  config.frontend_location = *frontend;
  config.development_url = *development;

  // The std::string selects the plain-text form of the policy variant, not the directive map.
  config.security.content_security_policy = std::string(kContentSecurityPolicy);
  config.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                         "icons/icon.icns", "icons/icon.ico"};
  return config;
}

}  // namespace orlith
