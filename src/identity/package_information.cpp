#include "identity/package_information.hpp"

#include <array>

namespace orlith {

const std::string_view kShellFrameworkVersion = "1.4.0";

namespace {

constexpr std::size_t kMarkerLength = 27;

// The marker lives in the executable's read-only data as built; packaging tools overwrite its
// last three letters. `used` keeps it in the file even though only a run-time reference reads it.
[[gnu::used]] const char kBundleTypeMarker[kMarkerLength + 1] = "__SHELL_BUNDLE_TYPE_VAR_UNK";
// Read through a volatile reference so the compiler cannot fold the as-built text into the
// comparison: the bytes are loaded from the mapped file at run time.
const char* volatile g_marker_reference = kBundleTypeMarker;

}  // namespace

Result<PackageInformation> build_package_information(const ShellConfig& config) {
  auto version = SemVer::parse(config.version.value_or("0.0.0"));
  if (!version) return fail("the application version is not a semantic version: " + version.error().message);
  return PackageInformation{
      .name = config.product_name.value_or(""),
      .version = std::move(*version),
      .authors = "KAVORN",
      .description = "KAVORN Desktop \u2014 Offline Business Management Platform",
      .package_name = "app",
  };
}

std::optional<BundleType> bundle_type_from_marker(std::string_view marker) {
  static constexpr std::array<std::pair<std::string_view, BundleType>, 5> kKinds{{
      {"__SHELL_BUNDLE_TYPE_VAR_DEB", BundleType::Deb},
      {"__SHELL_BUNDLE_TYPE_VAR_RPM", BundleType::Rpm},
      {"__SHELL_BUNDLE_TYPE_VAR_APP", BundleType::AppImage},
      {"__SHELL_BUNDLE_TYPE_VAR_MSI", BundleType::Msi},
      {"__SHELL_BUNDLE_TYPE_VAR_NSS", BundleType::Nsis},
  }};
  for (const auto& [text, type] : kKinds)
    if (marker == text) return type;
  return std::nullopt;
}

std::optional<BundleType> current_bundle_type() {
  std::array<char, kMarkerLength> bytes{};
  const char* marker = g_marker_reference;
  for (std::size_t i = 0; i < kMarkerLength; ++i) bytes[i] = marker[i];
  return bundle_type_from_marker(std::string_view(bytes.data(), bytes.size()));
}

std::string_view bundle_type_name(BundleType type) {
  switch (type) {
    case BundleType::Deb: return "deb";
    case BundleType::Rpm: return "rpm";
    case BundleType::AppImage: return "appimage";
    case BundleType::Msi: return "msi";
    case BundleType::Nsis: return "nsis";
  }
  return "";
}

}  // namespace orlith
