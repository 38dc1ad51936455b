#pragma once
// JSON values that the shell's own readers and writers are checked against the JSON library
// with: hand-picked ones that are easy to get wrong, and random ones from a fixed seed.
#include <string>
#include <vector>

#include "base/json.hpp"

namespace orlith::test {

// Everything that has broken script literals before: quotes, backslashes, line and paragraph
// separators, markup, NUL and other controls, non-ASCII.
extern const std::string kHostileText;

// Separators, markup, controls and DEL, broken UTF-8 (also in keys), every UTF-8 length,
// surrogate pairs, number forms, empty containers, nesting at and past the reader's bound, and
// sizes on both sides of the answer scripts' thresholds.
std::vector<Json> tricky_json_values();
// 400 random values over every byte, with a fixed seed so that a failure repeats.
std::vector<Json> random_json_values();

}  // namespace orlith::test
