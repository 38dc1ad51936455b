/*
 * Plain data describing a window before it exists, with a default for each setting.
 * build_shell_config starts from a default WindowSettings, overrides what it needs and adds it to
 * the configuration's window list. An empty optional means that nothing was chosen, which stays
 * distinct from an explicit false, zero or empty text.
 */
#pragma once
// One window and its web view as the build configures them. Sizes and positions are logical
// pixels; the window system scales them by the monitor's scale factor.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/url.hpp"

namespace orlith {

// An external http(s) URL, a path inside the app, or a custom-protocol URL.
struct ExternalUrl {
  Url url;
};
struct AppPath {
  std::string path;
};
// Holds the same Url as ExternalUrl but is a separate type, so the variant's active alternative
// tells the two kinds apart without inspecting the scheme.
struct CustomProtocolUrl {
  Url url;
};
using PageUrl = std::variant<ExternalUrl, AppPath, CustomProtocolUrl>;

struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// Either "keep inside the work area" or a margin to keep free.
using OverflowGuard = std::variant<bool, OverflowMargin>;

// The default is black with zero alpha. Fields that use a colour wrap it in an optional, so that
// value differs from no colour at all.
struct Rgba8 {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct WindowEffectSettings {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Rgba8> color;
};

enum class ThrottlingPolicy { Disabled, Suspend, Throttle };
enum class ScrollbarMode { Default, FluentOverlay };
enum class WindowTheme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };

struct LogicalPoint {
  double x = 0;
  double y = 0;
};

struct WindowSettings {
  // Window lookups go by label, and entries left at this default would share one.
  std::string label = "main";
  bool create = true;
  // An app-relative page unless replaced; the main window puts an ExternalUrl here.
  PageUrl url = AppPath{"index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  // Each coordinate is optional by itself, so the type allows one to be set without the other.
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  // Four independent bounds. The main window sets just the minimums, 1024 by 700, below its
  // initial 1400 by 900.
  std::optional<double> min_width, min_height, max_width, max_height;
  // Unset, a bool and a margin are three different cases, so test the optional before looking into
  // the variant.
  std::optional<OverflowGuard> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Shell App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<WindowTheme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<LogicalPoint> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffectSettings> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Unlike the plain flags this has three states: unset, on and off.
  std::optional<bool> devtools;
  std::optional<Rgba8> background_color;
  std::optional<ThrottlingPolicy> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollbarMode scroll_bar_style = ScrollbarMode::Default;
};

}  // namespace orlith
