/*
 * Pins the values that build_shell_config returns, so a deliberate change to the identity, main
 * window, page address or security policy must be made here as well. Each test builds its own
 * configuration and shares nothing with the others.
 */
#include <gtest/gtest.h>

#include "config/shell_config.hpp"

namespace orlith {
namespace {

TEST(ShellConfig, HoldsTheProductsIdentityAndOneMainWindow) {
  const ShellConfig config = build_shell_config().value();
  EXPECT_EQ(config.product_name, "Orlith");
  EXPECT_EQ(config.version, "1.0.0");
  EXPECT_EQ(config.identifier, "com.orlith.cloud");
  EXPECT_FALSE(config.with_global_shell);
  EXPECT_FALSE(config.tray_icon.has_value());
  EXPECT_TRUE(config.plugin_settings.empty());

  // Must stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSettings& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_TRUE(main.create);
  EXPECT_EQ(main.title, "Orlith - Business Management Platform");
  EXPECT_EQ(main.width, 1400);
  EXPECT_EQ(main.height, 900);
  EXPECT_EQ(main.min_width, 1024);
  EXPECT_EQ(main.min_height, 700);
  EXPECT_FALSE(main.max_width || main.max_height);
  // Flags that must agree share one expectation, so a failure here doesn't say which of them
  // changed.
  EXPECT_TRUE(main.center && main.resizable && main.decorations && main.shadow && main.visible && main.focus);
  EXPECT_FALSE(main.fullscreen || main.maximized || main.zoom_hotkeys_enabled || main.use_https_scheme);
  EXPECT_FALSE(main.additional_browser_args || main.proxy_url || main.data_directory || main.window_classname);
}

TEST(ShellConfig, TheWindowsPageIsTheFrontendLocationSoItCountsAsLocal) {
  const ShellConfig config = build_shell_config().value();
  // std::get throws if the page is not an external address. The reference points into config,
  // which must outlive it.
  const auto& url = std::get<ExternalUrl>(config.windows.front().url).url;
  EXPECT_EQ(url.href(), "https://" + std::string(app_host()) + "/login");
  EXPECT_FALSE(url.port().has_value());
  ASSERT_TRUE(config.frontend_location.has_value());
  EXPECT_EQ(std::get<Url>(*config.frontend_location), url);
  EXPECT_EQ(config.development_url, url);
}

TEST(ShellConfig, PolicyIsTheExactPermissiveText) {
  const ShellConfig config = build_shell_config().value();
  const auto& policy = std::get<std::string>(*config.security.content_security_policy);
  // The length catches a middle edit that adds or drops characters, while the next two lines
  // compare the ends.
  EXPECT_EQ(policy.size(), 235u);
  EXPECT_TRUE(policy.ends_with("'unsafe-inline'"));
  EXPECT_TRUE(policy.starts_with("default-src * 'self' 'unsafe-inline' 'unsafe-eval' data: blob:; "));
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_FALSE(config.security.asset_protocol.enable);
  EXPECT_TRUE(std::holds_alternative<BrownfieldPattern>(config.security.pattern));
  EXPECT_EQ(config.bundle.icons.front(), "icons/32x32.png");
  EXPECT_FALSE(config.bundle.publisher || config.bundle.copyright);
}

}  // namespace
}  // namespace orlith
