/*
 * Turns the numbers pages use for base folders into enum values and finds the folder behind each
 * one, by Windows or by POSIX conventions. base_directory_from_json vets the number,
 * base_folder_lookup picks the resolver for a path style, and the resolver asks OsServices or the
 * XDG helpers, adding the application's identifier for application folders. A folder that cannot
 * be supplied travels through as an empty optional, not as an error.
 */
#include "commands/path/base_directory.hpp"

#include "commands/path/posix_path_rules.hpp"
#include "commands/path/windows_path_rules.hpp"
#include "platform/xdg_folders.hpp"

namespace orlith {
namespace {

// These bounds must match the enum, which runs from Audio = 1 to Template = 23 without gaps. The
// cast in base_directory_from_json relies on every number between them being an enumerator.
constexpr std::int64_t kFirstCode = 1;
constexpr std::int64_t kLastCode = 23;

// Builds "1, 2, 3" and so on up to the last code; the separator goes before each number but the
// first, so none trails.
std::string expected_codes() {
  std::string text;
  for (std::int64_t code = kFirstCode; code <= kLastCode; ++code) {
    if (code > kFirstCode) text += ", ";
    text += std::to_string(code);
  }
  return text;
}

std::optional<std::string> windows_app_folder(const OsServices& os, KnownFolder base,
                                              std::string_view identifier,
                                              std::string_view below = {}) {
  auto folder = os.known_folder(base);
  if (!folder) return std::nullopt;
  const PathRules& rules = windows_path_rules();
  // The identifier has to be a relative name: append lets a piece that starts with a separator
  // replace everything after the prefix.
  std::string path = rules.append(*folder, identifier);
  return below.empty() ? path : rules.append(path, below);
}

// Folder `name` in `base`, and `inner` in that when given, by the POSIX append rule.
std::optional<std::string> posix_folder_in(std::optional<std::string> base, std::string_view name,
                                           std::string_view inner = {}) {
  // An absent base stays absent, so no path is made up from the name alone. With base "/d", name
  // "app" and inner "logs" the result is "/d/app/logs".
  if (!base) return std::nullopt;
  const PathRules& rules = posix_path_rules();
  std::string path = rules.append(*base, name);
  return inner.empty() ? path : rules.append(path, inner);
}

}  // namespace

Result<BaseDirectory> base_directory_from_json(const Json& value) {
  // Values parsed from page text are unsigned when not negative; values built in code may be
  // signed integers.
  std::optional<std::int64_t> code;
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    // Compared while still unsigned, because a value above the signed range could turn negative in
    // the cast. Too large a number leaves `code` empty; 0 passes here and is refused by the range
    // test below.
    if (number <= static_cast<std::uint64_t>(kLastCode)) code = static_cast<std::int64_t>(number);
  } else if (value.is_number_integer()) {
    // Covers negative numbers, which the range test refuses. Fractions such as 3.0, strings and
    // null match neither branch and leave `code` empty.
    code = value.get<std::int64_t>();
  }
  if (code && *code >= kFirstCode && *code <= kLastCode) return static_cast<BaseDirectory>(*code);
  // Built once, on the first failure, and reused after that.
  static const std::string kExpected = expected_codes();
  // The page's value is echoed back. The replace handler matters for strings with invalid UTF-8,
  // on which dump would otherwise throw.
  return fail("invalid value: " + value.dump(-1, ' ', false, Json::error_handler_t::replace) +
              ", expected one of: " + kExpected);
}

std::optional<std::string> windows_base_folder(BaseDirectory directory, const OsServices& os,
                                               std::string_view identifier) {
  // There is no default label, so a compiler can warn when a new enumerator is left out.
  switch (directory) {
    case BaseDirectory::Audio: return os.known_folder(KnownFolder::Music);
    case BaseDirectory::Cache:
    case BaseDirectory::LocalData: return os.known_folder(KnownFolder::LocalAppData);
    case BaseDirectory::Config:
    case BaseDirectory::Data: return os.known_folder(KnownFolder::RoamingAppData);
    case BaseDirectory::Document: return os.known_folder(KnownFolder::Documents);
    case BaseDirectory::Download: return os.known_folder(KnownFolder::Downloads);
    case BaseDirectory::Picture: return os.known_folder(KnownFolder::Pictures);
    case BaseDirectory::Public: return os.known_folder(KnownFolder::Public);
    case BaseDirectory::Video: return os.known_folder(KnownFolder::Videos);
    case BaseDirectory::Resource: return os.executable_dir();
    case BaseDirectory::Temp: return os.temp_dir();
    case BaseDirectory::AppConfig:
    case BaseDirectory::AppData: return windows_app_folder(os, KnownFolder::RoamingAppData, identifier);
    case BaseDirectory::AppLocalData:
    case BaseDirectory::AppCache: return windows_app_folder(os, KnownFolder::LocalAppData, identifier);
    case BaseDirectory::AppLog:
      // Logs sit in a subfolder of the folder that AppLocalData and AppCache share.
      return windows_app_folder(os, KnownFolder::LocalAppData, identifier, "logs");
    case BaseDirectory::Desktop: return os.known_folder(KnownFolder::Desktop);
    case BaseDirectory::Home: return os.known_folder(KnownFolder::Profile);
    case BaseDirectory::Template: return os.known_folder(KnownFolder::Templates);
    // Windows has no folder of its own for these.
    case BaseDirectory::Executable:
    case BaseDirectory::Font:
    case BaseDirectory::Runtime: return std::nullopt;
  }
  // Reached only by a value that is none of the enumerators.
  return std::nullopt;
}

std::optional<std::string> posix_base_folder(BaseDirectory directory, const OsServices& os,
                                             std::string_view identifier) {
  switch (directory) {
    // The desktop's user folders come from its user-dirs settings, which the backend reads:
    // their names follow the user's language and may be moved anywhere.
    case BaseDirectory::Audio: return os.known_folder(KnownFolder::Music);
    case BaseDirectory::Document: return os.known_folder(KnownFolder::Documents);
    case BaseDirectory::Download: return os.known_folder(KnownFolder::Downloads);
    case BaseDirectory::Picture: return os.known_folder(KnownFolder::Pictures);
    case BaseDirectory::Public: return os.known_folder(KnownFolder::Public);
    case BaseDirectory::Video: return os.known_folder(KnownFolder::Videos);
    case BaseDirectory::Desktop: return os.known_folder(KnownFolder::Desktop);
    case BaseDirectory::Template: return os.known_folder(KnownFolder::Templates);
    case BaseDirectory::Cache: return xdg_cache_home(os);
    case BaseDirectory::Config: return xdg_config_home(os);
    // Linux has no roaming profile, so local and roaming data are the same folder.
    case BaseDirectory::Data:
    case BaseDirectory::LocalData: return xdg_data_home(os);
    case BaseDirectory::Resource: return os.executable_dir();
    case BaseDirectory::Temp: return os.temp_dir();
    case BaseDirectory::AppConfig: return posix_folder_in(xdg_config_home(os), identifier);
    case BaseDirectory::AppData:
    case BaseDirectory::AppLocalData: return posix_folder_in(xdg_data_home(os), identifier);
    case BaseDirectory::AppCache: return posix_folder_in(xdg_cache_home(os), identifier);
    // Logs go below the application's data folder, not its cache folder.
    case BaseDirectory::AppLog: return posix_folder_in(xdg_data_home(os), identifier, "logs");
    case BaseDirectory::Executable: return xdg_bin_home(os);
    // Fonts belong to the user rather than the application, so the identifier plays no part.
    case BaseDirectory::Font: return posix_folder_in(xdg_data_home(os), "fonts");
    case BaseDirectory::Home: return xdg_home(os);
    case BaseDirectory::Runtime: return xdg_runtime_dir(os);
  }
  return std::nullopt;
}

// Every style other than Windows gets the POSIX resolver. The result is a plain function pointer,
// so there is nothing to own or release.
BaseFolderLookup base_folder_lookup(PathStyle style) {
  return style == PathStyle::Windows ? windows_base_folder : posix_base_folder;
}

}  // namespace orlith
