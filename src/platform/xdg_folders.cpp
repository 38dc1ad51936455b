/*
 * Turns environment variables into absolute per-user folders. One helper accepts a variable only
 * if it starts with "/", and a second falls back to a subfolder of home. Home passes the same
 * check before the system's profile folder is asked for. No result is cached here, so each call
 * reads the environment again.
 */
#include "platform/xdg_folders.hpp"

#include <string_view>

namespace orlith {
namespace {

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::optional<std::string> absolute_variable(const OsServices& os, std::string_view name) {
  auto value = os.environment(name);
  // An empty value fails the "/" test too, so it needs no check of its own.
  if (!value || !is_absolute(*value)) return std::nullopt;
  return value;
}

// The variable when it is usable, else `below` inside the home folder.
std::optional<std::string> base_folder(const OsServices& os, std::string_view variable,
                                       std::string_view below) {
  // With XDG_CACHE_HOME=cache and HOME=/home/u, the relative value is passed over and the result
  // is /home/u/.cache.
  if (auto value = absolute_variable(os, variable)) return value;
  auto home = xdg_home(os);
  if (!home) return std::nullopt;
  // A home of "/" must give "/.cache", not "//.cache".
  if (!home->ends_with('/')) *home += '/';
  *home += below;
  return home;
}

}  // namespace

std::optional<std::string> xdg_home(const OsServices& os) {
  if (auto home = absolute_variable(os, "HOME")) return home;
  auto profile = os.known_folder(KnownFolder::Profile);
  if (!profile || !is_absolute(*profile)) return std::nullopt;
  return profile;
}

std::optional<std::string> xdg_data_home(const OsServices& os) {
  return base_folder(os, "XDG_DATA_HOME", ".local/share");
}

std::optional<std::string> xdg_config_home(const OsServices& os) {
  return base_folder(os, "XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> xdg_cache_home(const OsServices& os) {
  return base_folder(os, "XDG_CACHE_HOME", ".cache");
}

std::optional<std::string> xdg_bin_home(const OsServices& os) {
  return base_folder(os, "XDG_BIN_HOME", ".local/bin");
}

std::optional<std::string> xdg_runtime_dir(const OsServices& os) {
  return absolute_variable(os, "XDG_RUNTIME_DIR");
}

}  // namespace orlith
