#pragma once
// The per-user base folders Linux desktops agree on (the XDG base directory rules), read from
// the environment with their defaults below the home folder. Every answer is an absolute path:
// a variable that is empty or holds a relative path counts as unset, so a stray value can never
// send the shell's files somewhere relative to the working folder. Values are given as the
// environment spells them, a trailing "/" included.
#include <optional>
#include <string>

#include "platform/os_services.hpp"

namespace orlith {

// $HOME, else the system's profile folder; none when neither is an absolute path.
std::optional<std::string> xdg_home(const OsServices& os);

// $XDG_DATA_HOME, else home/.local/share.
std::optional<std::string> xdg_data_home(const OsServices& os);
// $XDG_CONFIG_HOME, else home/.config.
std::optional<std::string> xdg_config_home(const OsServices& os);
// $XDG_CACHE_HOME, else home/.cache.
std::optional<std::string> xdg_cache_home(const OsServices& os);
// The user's own executables: $XDG_BIN_HOME, else home/.local/bin.
std::optional<std::string> xdg_bin_home(const OsServices& os);
// $XDG_RUNTIME_DIR; it has no default, the session manager either provides it or not.
std::optional<std::string> xdg_runtime_dir(const OsServices& os);

}  // namespace orlith
