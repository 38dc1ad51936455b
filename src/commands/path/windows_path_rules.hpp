#pragma once
// Windows path rules: "\" and "/" both separate; a path may start with a drive ("C:"), a UNC
// share ("\\server\share"), a device ("\\.\name") or a verbatim prefix ("\\?\name",
// "\\?\C:", "\\?\UNC\server\share"). The prefixes accept either separator, as the rest of
// the path does ("//server/share", "//?/C:/"); results are written with "\".
//
// Results drop the verbatim "\\?\" when the ordinary spelling means the same path: the prefix
// is a drive or a UNC share followed by a root separator, every component after it is a name
// that ordinary paths leave untouched (not "." or "..", no reserved character, no trailing dot
// or space, not a device name such as NUL or COM1, no doubled separator), and the whole
// ordinary path fits in MAX_PATH.
#include "commands/path/path_rules.hpp"

namespace orlith {

const PathRules& windows_path_rules();

}  // namespace orlith
