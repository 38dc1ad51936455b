#pragma once
// The base folders a page names by number in resolve_directory, and where each one lies on a
// platform. The numbers are part of the page interface and never change.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/os_services.hpp"
#include "platform/platform.hpp"

namespace orlith {

enum class BaseDirectory : std::uint8_t {
  Audio = 1,
  Cache,
  Config,
  Data,
  LocalData,
  Document,
  Download,
  Picture,
  Public,
  Video,
  Resource,  // the folder that holds the executable
  Temp,
  AppConfig,
  AppData,
  AppLocalData,  // also where the web view keeps its profile
  AppCache,
  AppLog,
  Desktop,
  Executable,
  Font,
  Home,
  Runtime,
  Template,
};

// Reads a page's code; fails with the reason text pages see for any value but 1 to 23.
Result<BaseDirectory> base_directory_from_json(const Json& value);

// Where a base directory lies: the folder, or none when the platform has no such folder or
// the system cannot supply it. `identifier` is the application's identifier.
using BaseFolderLookup = std::optional<std::string> (*)(BaseDirectory directory,
                                                        const OsServices& os,
                                                        std::string_view identifier);

std::optional<std::string> windows_base_folder(BaseDirectory directory, const OsServices& os,
                                               std::string_view identifier);
// The Linux desktop's folders: the XDG base and user directories.
std::optional<std::string> posix_base_folder(BaseDirectory directory, const OsServices& os,
                                             std::string_view identifier);
// The lookup for the platform's path style.
BaseFolderLookup base_folder_lookup(PathStyle style);

}  // namespace orlith
