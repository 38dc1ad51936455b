#pragma once
// The names downloads are saved under. The name a page suggests (from a link's download
// attribute or the server's Content-Disposition) is outside input: it is cut down to one plain
// file name that cannot leave the download folder, hide, or carry control characters. When a
// file of that name exists, the download takes a numbered variant ("report (1).csv"); nothing
// already in the folder is ever written over.
#include <cstddef>
#include <string>
#include <string_view>

namespace orlith {

// Longest name, in bytes, that the file systems in use accept, with room for " (999)".
inline constexpr std::size_t kDownloadNameLimit = 240;
// Numbered variants tried before a download gives up on its folder.
inline constexpr unsigned kDownloadVariants = 999;
// The name of a download that suggests none the shell can use.
inline constexpr std::string_view kFallbackDownloadName = "download";

// One safe file name from `suggested`: only its last path component (after '/' or '\'); every
// byte below 0x20, 0x7f and every malformed UTF-8 sequence becomes "_"; leading dots and
// spaces and trailing dots and spaces go; at most kDownloadNameLimit bytes, cut on a character
// boundary and keeping the extension where it fits. Empty, ".", ".." and the like give
// kFallbackDownloadName.
std::string safe_download_name(std::string_view suggested);

// `name` for `variant` 0; otherwise the variant's number in brackets before the extension:
// "report (2).csv", "notes (1)", ".profile (1)" (a leading dot starts no extension).
std::string numbered_download_name(std::string_view name, unsigned variant);

}  // namespace orlith
