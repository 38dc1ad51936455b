#pragma once
// Who the application says it is.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/semver.hpp"
#include "config/shell_config.hpp"

namespace orlith {

struct PackageInformation {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Fails when the configured version is not a semantic version.
Result<PackageInformation> build_package_information(const ShellConfig& config);

// The version of the shell framework, three dot-separated numbers fixed at build time.
extern const std::string_view kShellFrameworkVersion;

enum class BundleType { Deb, Rpm, AppImage, Msi, Nsis };

// The packaging kind written into the executable's bundle-type marker, if any. Read on each
// call, never cached, because a packaging tool patches the marker in the file.
std::optional<BundleType> current_bundle_type();
// Classifies a marker text; anything but the exact 27-byte forms is no bundle type.
std::optional<BundleType> bundle_type_from_marker(std::string_view marker);
// The text pages receive: "deb", "rpm", "appimage", "msi", "nsis".
std::string_view bundle_type_name(BundleType type);

}  // namespace orlith
