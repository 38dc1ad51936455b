#pragma once
// POSIX path rules: "/" is the only separator, a leading "/" is the root and there are no
// prefixes; "\" is an ordinary character.
#include "commands/path/path_rules.hpp"

namespace orlith {

const PathRules& posix_path_rules();

}  // namespace orlith
