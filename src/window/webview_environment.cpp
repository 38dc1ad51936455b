/*
 * Works out what the web engine needs before a web view is created: a profile folder that exists,
 * a browser argument string and the engine switches. The runtime check splits a version into four
 * numbers and compares them with the minimum. Nothing here keeps state between calls. Only
 * preparing the folder touches the system, reading the environment and creating directories, and
 * its failures come back as errors for the caller to pass on.
 */
#include "window/webview_environment.hpp"

#include <charconv>
#include <utility>
#include <vector>

#include "platform/xdg_folders.hpp"

namespace orlith {

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be local to this source.
const std::string_view kMissingRuntimeError =
    "Could not find the webview runtime, make sure it is installed";

namespace {

// "120.0.2210.91" -> {120, 0, 2210, 91}; nullopt unless four dot-separated numbers.
std::optional<std::vector<std::uint64_t>> version_parts(std::string_view text) {
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const std::string_view piece = text.substr(start, dot == text.npos ? text.npos : dot - start);
    std::uint64_t value = 0;
    // The whole piece must be digits: "91a" stops short of the piece's end, and a number too large
    // for 64 bits sets ec. An empty piece, as in "120..1", is refused too.
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    parts.push_back(value);
    if (dot == text.npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  return parts;
}

// The per-user folder that holds the web view profiles, named by the identifier inside it.
Result<std::string> data_base_folder(const PlatformTraits& traits, const OsServices& os) {
  if (traits.path_style == PathStyle::Posix) {
    // Linux follows the XDG rules rather than one variable: an unset XDG_DATA_HOME means
    // ~/.local/share, and a relative one is ignored.
    auto base = xdg_data_home(os);
    if (!base)
      return fail("the per-user data folder is unknown: neither XDG_DATA_HOME nor HOME is an "
                  "absolute path");
    return std::move(*base);
  }
  auto base = os.environment(traits.data_base_variable);
  // Empty counts as unset, because prepare_data_folder reads the last character of this value.
  if (!base || base->empty())
    return fail("the per-user data folder is unknown: " + std::string(traits.data_base_variable) +
                " is not set");
  return std::move(*base);
}

}  // namespace

bool is_usable_runtime(std::string_view version) {
  // A runtime of a channel other than the stable one names it after the numbers
  // ("120.0.2210.55 beta"); only the numbers count.
  const auto parts = version_parts(version.substr(0, version.find(' ')));
  const auto minimum = version_parts(kMinimumRuntimeVersion);
  // Numbers are compared left to right, so {100, 0, 0, 0} is above {99, 9, 9, 9}, where text order
  // would say the opposite. The minimum is dereferenced unchecked and must itself be four dotted
  // numbers.
  return parts && *parts >= *minimum;
}

std::string browser_arguments(const WindowSettings& window) {
  // The window's own arguments replace the whole string, so neither the defaults nor the proxy
  // switch is added to them.
  if (window.additional_browser_args) return *window.additional_browser_args;
  std::string args =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection"
      " --autoplay-policy=no-user-gesture-required";
  if (window.proxy_url && window.proxy_url->has_host()) {
    const Url& proxy = *window.proxy_url;
    const bool socks = proxy.scheme() == "socks5";
    // The URL's own port wins, then the scheme's default, then "0". A socks5 URL with port 1080
    // ends in ":1080"; a scheme other than socks5 is written as http.
    const auto port = proxy.port() ? proxy.port() : Url::default_port(proxy.scheme());
    args += socks ? " --proxy-server=socks5://" : " --proxy-server=http://";
    args += proxy.host() + ":" + (port ? std::to_string(*port) : std::string("0"));
  }
  return args;
}

WebViewSettings engine_settings(const WindowSettings& window) {
  return WebViewSettings{.status_bar = false,
                         .dev_tools = false,
                         .zoom_control = window.zoom_hotkeys_enabled,
                         .scripts_enabled = !window.javascript_disabled};
}

Result<std::string> prepare_data_folder(const WindowSettings& window, const ShellConfig& config,
                                        const PlatformTraits& traits, OsServices& os) {
  std::string folder;
  if (window.data_directory) {
    folder = *window.data_directory;
  } else {
    auto base = data_base_folder(traits, os);
    if (!base) return std::unexpected(base.error());
    const char separator = traits.path_style == PathStyle::Windows ? '\\' : '/';
    folder = std::move(*base);
    // A base that already ends in a separator gets no second one, and "/" is accepted on Windows
    // as well.
    if (folder.back() != separator && folder.back() != '/') folder += separator;
    folder += config.identifier;
  }
  if (!os.directory_exists(folder)) {
    auto created = os.create_directories(folder);
    if (!created) return std::unexpected(created.error());
  }
  return folder;
}

TaskDialog missing_runtime_dialog() {
  // One constant feeds both the paragraph and the link list, so the two cannot differ.
  static constexpr std::string_view kDownloadPage =
      "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
  return TaskDialog{
      .title = "Error",
      .icon = "error",
      .paragraphs = {"Could not find the WebView2 Runtime.",
                     "Make sure it is installed or download it from " + std::string(kDownloadPage),
                     "You may have it installed on another user account, but it is not available "
                     "for this one."},
      .links = {std::string(kDownloadPage)},
      .buttons = {"OK"},
  };
}

}  // namespace orlith
