#pragma once
// The seam between the portable core and one platform backend.
#include <string>
#include <string_view>

#include "platform/event_loop.hpp"
#include "platform/menu_system.hpp"
#include "platform/os_services.hpp"
#include "platform/web_engine.hpp"
#include "platform/window_system.hpp"

namespace orlith {

enum class PathStyle { Windows, Posix };

// Facts that differ per platform and that the core reads, never hard-codes.
struct PlatformTraits {
  std::string_view os_name;  // given to the page bridge: "windows", "linux"
  // How a page reaches custom scheme S: "http://S.localhost/" or "S://localhost/".
  bool scheme_as_localhost_subdomain = true;
  PathStyle path_style = PathStyle::Windows;
  // The environment variable that names the per-user data base folder.
  std::string_view data_base_variable = "LOCALAPPDATA";
  // Whether the web engine is a separate runtime that may be missing.
  bool runtime_may_be_missing = true;

  // The base URL of custom scheme `scheme`, with "https" when `secure`.
  std::string scheme_base_url(std::string_view scheme, bool secure) const;
};

struct Platform {
  EventLoop& loop;
  WindowSystem& windows;
  WebEngine& engine;
  OsServices& os;
  PlatformTraits traits;
  NativeMenus& menus;
};

}  // namespace orlith
