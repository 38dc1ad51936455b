/*
 * Checks the package details built from the shell configuration and the mapping from a bundle
 * marker to a bundle type. The first test uses the built-in configuration, the second changes its
 * version, and the last needs no configuration.
 */
#include <gtest/gtest.h>

#include "identity/package_information.hpp"

namespace orlith {
namespace {

TEST(PackageInformation, VersionIsParsedAndPrintsBack) {
  const auto info = build_package_information(build_shell_config().value()).value();
  EXPECT_EQ(info.name, "Orlith");
  EXPECT_EQ(info.version.major, 1u);
  EXPECT_EQ(info.version.to_string(), "1.0.0");
  EXPECT_EQ(info.authors, "KAVORN");
  // The escaped bytes are the UTF-8 form of an em dash, so the comparison does not depend on the
  // source file's encoding.
  EXPECT_EQ(info.description, "KAVORN Desktop \xE2\x80\x94 Offline Business Management Platform");
  EXPECT_EQ(info.package_name, "app");
}

TEST(PackageInformation, AVersionThatIsNotSemanticFailsTheContext) {
  ShellConfig config = build_shell_config().value();
  // Two numbers are not enough: a semantic version needs major, minor and patch.
  config.version = "1.0";
  EXPECT_FALSE(build_package_information(config).has_value());
}

TEST(BundleType, DecidedByTheWholeMarker) {
  // The near misses differ in letter case, by one extra character, or in the prefix.
  const std::pair<const char*, std::optional<BundleType>> cases[] = {
      {"__SHELL_BUNDLE_TYPE_VAR_UNK", std::nullopt},
      {"__SHELL_BUNDLE_TYPE_VAR_DEB", BundleType::Deb},
      {"__SHELL_BUNDLE_TYPE_VAR_RPM", BundleType::Rpm},
      {"__SHELL_BUNDLE_TYPE_VAR_APP", BundleType::AppImage},
      {"__SHELL_BUNDLE_TYPE_VAR_MSI", BundleType::Msi},
      {"__SHELL_BUNDLE_TYPE_VAR_NSS", BundleType::Nsis},
      {"__SHELL_BUNDLE_TYPE_VAR_nss", std::nullopt},
      {"__SHELL_BUNDLE_TYPE_VAR_NSSX", std::nullopt},
      {"XX_SHELL_BUNDLE_TYPE_VAR_NSS", std::nullopt},
      {"NSS", std::nullopt},
  };
  for (const auto& [marker, type] : cases) EXPECT_EQ(bundle_type_from_marker(marker), type) << marker;
  EXPECT_EQ(current_bundle_type(), std::nullopt);  // as built
  EXPECT_EQ(bundle_type_name(BundleType::Nsis), "nsis");
  EXPECT_EQ(bundle_type_name(BundleType::AppImage), "appimage");
}

}  // namespace
}  // namespace orlith
