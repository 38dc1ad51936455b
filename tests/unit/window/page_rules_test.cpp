// The rules that decide what a window opens and which pages are the shell's own.
#include <gtest/gtest.h>

#include "platform/headless/headless_platform.hpp"
#include "window/classify_page.hpp"
#include "window/labels.hpp"
#include "window/page_url.hpp"
#include "window/webview_environment.hpp"
#include "window/window_origin.hpp"

namespace orlith {
namespace {

// The parse result is unwrapped without a check, so each text passed in has to be a valid URL.
Url url(const char* text) { return Url::parse(text).value(); }

// Builds a fresh classifier on each call: the login page stands for the application's site, no
// app-wide schemes are registered, and the platform traits are the headless ones. A test can
// change its own copy without affecting the others.
PageClassifier product_classifier() {
  return PageClassifier{url("https://app.orlith.cloud/login"), {}, headless::HeadlessPlatform::traits()};
}

TEST(ClassifyPage, EveryPageOfTheApplicationSiteIsLocalAndNothingElse) {
  // Each pair is a page and whether it counts as local. Scheme, host and port decide; path, query,
  // fragment and user info do not. The host has to match as a whole, so neither the parent domain,
  // a sibling, nor a longer name that merely begins with the site's host passes.
  const std::pair<const char*, bool> cases[] = {
      {"https://app.orlith.cloud/login", true},
      {"https://app.orlith.cloud/", true},
      {"https://app.orlith.cloud/invoices/7?tab=2#top", true},
      {"https://app.orlith.cloud:443/dashboard", true},  // the default port is no port
      {"https://user:pw@app.orlith.cloud/x", true},
      {"https://APP.orlith.cloud/x", true},               // hosts are case-insensitive
      {"http://app.orlith.cloud/login", false},
      {"https://app.orlith.cloud:8443/login", false},
      {"https://orlith.cloud/login", false},
      {"https://login.orlith.cloud/", false},
      {"https://app.orlith.cloud.evil.example/", false},
      {"http://shell.localhost/index.html", true},
      {"https://shell.localhost/", true},               // the own scheme follows the page's scheme
      {"http://shell.localhost:80/", true},             // the default port is no port
      {"http://shell.localhost:8080/", false},          // a local program's port, not the shell's
      {"https://shell.localhost:8443/", false},
      {"http://ipc.localhost/", false},
      {"data:text/html,hi", false},
      {"about:blank", false},
  };
  for (const auto& [page, local] : cases)
    EXPECT_EQ(is_local(classify_page(url(page), product_classifier())), local) << page;
}

TEST(ClassifyPage, AnAppWideSchemeMakesItsHostLocal) {
  PageClassifier classifier = product_classifier();
  // A registered scheme is matched by the host it is served under: "tools" makes tools.localhost
  // local, in addition to the site and the shell's own host.
  classifier.app_schemes = {"tools"};
  EXPECT_TRUE(is_local(classify_page(url("http://tools.localhost/x"), classifier)));
  // The shell's own scheme follows the page's, so the https form counts too; another scheme not.
  EXPECT_TRUE(is_local(classify_page(url("https://tools.localhost/x"), classifier)));
  EXPECT_FALSE(is_local(classify_page(url("ftp://tools.localhost/x"), classifier)));
  // A .localhost name is not enough by itself; "other" was never registered, so its host stays
  // remote.
  EXPECT_FALSE(is_local(classify_page(url("http://other.localhost/x"), classifier)));
}

TEST(ClassifyPage, ARemotePageCarriesItsUrl) {
  const PageOrigin origin = classify_page(url("https://idp.example/sso"), product_classifier());
  // This has to be an ASSERT, because std::get on the next line throws if the variant holds
  // another alternative.
  ASSERT_TRUE(std::holds_alternative<RemotePage>(origin));
  EXPECT_EQ(std::get<RemotePage>(origin).url.href(), "https://idp.example/sso");
}

TEST(WindowOrigin, FromTheFirstUrl) {
  // Each row is the first URL, the https flag and the expected origin. Web URLs keep scheme, host
  // and any non-default port, a data URL has the opaque origin "null", and other schemes, file
  // included, become a host under localhost. The flag picks http or https for that host.
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"https://app.orlith.cloud/login", false, "https://app.orlith.cloud"},
      {"http://example.com:8080/a", false, "http://example.com:8080"},
      {"https://example.com:443/a", false, "https://example.com"},
      {"data:text/html,x", false, "null"},
      {"tools://thing/x", false, "http://tools.localhost"},
      {"tools://thing/x", true, "https://tools.localhost"},
      {"file:///C:/x", false, "http://file.localhost"},
  };
  for (const auto& [first, https, origin] : cases) EXPECT_EQ(window_origin(url(first), https), origin) << first;
}

TEST(PageUrl, ExternalUnchangedAppPathsJoinedDataRefused) {
  const ShellConfig config = build_shell_config().value();
  const PlatformTraits traits = headless::HeadlessPlatform::traits();
  WindowSettings window;
  // The configured first window already opens the login page, which is also the frontend location
  // used below.
  EXPECT_EQ(resolve_page_url(config.windows.front(), config, traits)->href(), "https://app.orlith.cloud/login");
  window.url = AppPath{"index.html"};
  // "index.html" stands for the frontend location itself, so the result is /login and not
  // /index.html.
  EXPECT_EQ(resolve_page_url(window, config, traits)->href(), "https://app.orlith.cloud/login");
  window.url = AppPath{"settings/profile"};
  // Other paths are joined at the root of the site: settings/profile replaces /login instead of
  // being appended to it.
  EXPECT_EQ(resolve_page_url(window, config, traits)->href(), "https://app.orlith.cloud/settings/profile");
  ShellConfig no_frontend = config;
  // Without a frontend location the same app path, still set from above, falls back to the shell's
  // own host.
  no_frontend.frontend_location.reset();
  EXPECT_EQ(resolve_page_url(window, no_frontend, traits)->href(), "http://shell.localhost/settings/profile");
  window.use_https_scheme = true;
  EXPECT_EQ(resolve_page_url(window, no_frontend, traits)->href(), "https://shell.localhost/settings/profile");
  window.url = ExternalUrl{url("data:text/html,<b>x</b>")};
  auto refused = resolve_page_url(window, config, traits);
  // The error may be read only once the result is known to be a failure, so the test stops here
  // otherwise.
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("data URLs are not supported"), std::string::npos);
}

TEST(Labels, LettersDigitsAndFourMarks) {
  // Letters outside ASCII count as letters, and the empty label passes as well.
  for (const char* good : {"main", "settings-2", "a/b:c_d", "\xC3\xA9t\xC3\xA9", ""})
    EXPECT_TRUE(check_label(good).has_value()) << good;
  for (const char* bad : {"main window", "a.b", "a\"b", "<main>", "a\xE2\x80\xA8"}) {
    auto checked = check_label(bad);
    ASSERT_FALSE(checked) << bad;
    // The whole text is compared, so any change of wording in the label check has to be repeated
    // here.
    EXPECT_EQ(checked.error().message,
              "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  EXPECT_EQ(webview_label_in_use_message("main"), "a webview with label `main` already exists");
  EXPECT_EQ(window_label_in_use_message("main"), "a window with label `main` already exists");
}

TEST(WebViewEnvironment, RuntimesOlderThanTheMinimumDoNotCount) {
  const std::pair<const char*, bool> cases[] = {
      {"86.0.616.0", true},  {"120.0.2210.91", true}, {"86.0.616.1", true}, {"87.0.0.0", true},
      {"86.0.615.99", false}, {"85.9.999.999", false}, {"", false}, {"86.0.616", false},
      {"abc", false}, {"86.0.616.0.1", false},
      // Runtimes of other channels carry the channel's name.
      {"120.0.2210.55 beta", true}, {"156.0.8078.129 canary", true}, {"85.0.0.0 dev", false}, {" beta", false},
  };
  for (const auto& [version, usable] : cases) EXPECT_EQ(is_usable_runtime(version), usable) << version;
}

TEST(WebViewEnvironment, BrowserArgumentsAndSettings) {
  WindowSettings window;
  const std::string base =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";
  EXPECT_EQ(browser_arguments(window), base);
  window.proxy_url = url("http://proxy.local:3128");
  EXPECT_EQ(browser_arguments(window), base + " --proxy-server=http://proxy.local:3128");
  window.proxy_url = url("socks5://proxy.local:1080");
  EXPECT_EQ(browser_arguments(window), base + " --proxy-server=socks5://proxy.local:1080");
  // Arguments given by the window replace the whole default line. The proxy set above is still in
  // the settings, yet it no longer appears in the result.
  window.additional_browser_args = "--lang=de";
  EXPECT_EQ(browser_arguments(window), "--lang=de");

  WindowSettings zoomable;
  zoomable.zoom_hotkeys_enabled = true;
  zoomable.javascript_disabled = true;
  const WebViewSettings settings = engine_settings(zoomable);
  // Scripts are off because the window disabled them; the status bar and developer tools are off
  // without being mentioned in the settings.
  EXPECT_FALSE(settings.status_bar || settings.dev_tools || settings.scripts_enabled);
  EXPECT_TRUE(settings.zoom_control);
}

}  // namespace
}  // namespace orlith
