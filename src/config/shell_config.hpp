#pragma once
// The shell's whole configuration, fixed when it is built. Nothing is read from files, the
// registry or the command line; the record is built once at start-up and never changes.
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/url.hpp"
#include "config/site.hpp"
#include "config/window_settings.hpp"

namespace orlith {

// The base that decides which pages count as the shell's own.
struct FrontendFolder {
  std::string path;
};
struct FrontendFiles {
  std::vector<std::string> paths;
};
using FrontendLocation = std::variant<Url, FrontendFolder, FrontendFiles>;

using CspDirectives = std::map<std::string, std::vector<std::string>>;
using ContentSecurityPolicy = std::variant<std::string, CspDirectives>;

struct AssetProtocolSettings {
  bool enable = false;
  std::vector<std::string> scope;
};

struct BrownfieldPattern {};
struct IsolationPattern {
  std::string dir;
};
using SecurityPattern = std::variant<BrownfieldPattern, IsolationPattern>;

struct SecuritySettings {
  std::optional<ContentSecurityPolicy> content_security_policy;
  std::optional<ContentSecurityPolicy> dev_content_security_policy;
  bool freeze_prototype = false;
  std::variant<bool, std::vector<std::string>> keep_csp_unchanged = false;
  AssetProtocolSettings asset_protocol;
  SecurityPattern pattern = BrownfieldPattern{};
  std::vector<std::string> capability_names;
  std::optional<std::map<std::string, std::string>> extra_headers;
};

struct TrayIconSettings {
  std::string icon_path;
};

// Read by the packaging tools; the running shell reads only `publisher` and `copyright`.
struct BundleSettings {
  std::vector<std::string> icons;
  std::optional<std::string> publisher;
  std::optional<std::string> copyright;
  std::string macos_minimum_system_version = "10.13";
  std::string ios_minimum_system_version = "14.0";
  struct DiskImage {
    double window_width = 660, window_height = 400;
    double app_x = 180, app_y = 170;
    double applications_folder_x = 480, applications_folder_y = 170;
  } macos_disk_image;
  std::string rpm_release = "1";
  unsigned rpm_epoch = 0;
};

struct ShellConfig {
  std::optional<std::string> product_name;
  std::optional<std::string> version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool with_global_shell = false;
  std::optional<TrayIconSettings> tray_icon;
  std::optional<FrontendLocation> frontend_location;
  std::optional<Url> development_url;
  BundleSettings bundle;
  std::map<std::string, Json> plugin_settings;
};

// "https://" + app_host() + "/login".
std::string login_url_text();
// The content security policy for HTML the shell serves itself.
extern const std::string_view kContentSecurityPolicy;

// Builds the record; fails only if the login URL does not parse.
Result<ShellConfig> build_shell_config();

}  // namespace orlith
