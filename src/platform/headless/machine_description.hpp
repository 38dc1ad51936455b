#pragma once
// The simulated Windows machine the headless backend runs on, as a JSON object describes it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/geometry.hpp"
#include "platform/os_services.hpp"

namespace orlith::headless {

struct MachineDescription {
  std::vector<MonitorInfo> monitors;
  CursorPosition cursor;
  bool dark_theme = false;
  bool high_contrast = false;
  bool dark_mode_supported = true;
  std::optional<std::string> webview_runtime = "120.0.2210.91";
  std::map<std::string, std::string> env;
  std::map<KnownFolder, std::optional<std::string>> known_folders;
  std::string temp_dir = "C:\\Users\\user\\AppData\\Local\\Temp\\";
  std::string exe_dir = "C:\\Program Files\\Orlith";
  std::optional<std::string> cwd = "C:\\Users\\user";
  std::vector<std::string> folders;
  std::vector<std::string> unwritable;

  // Every key is optional; a key of the wrong form is an error naming it.
  static Result<MachineDescription> from_json(const Json& description);
  static MachineDescription defaults();
};

std::string_view known_folder_name(KnownFolder folder);

}  // namespace orlith::headless
