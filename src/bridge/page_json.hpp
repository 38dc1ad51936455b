#pragma once
// JSON text from a page (an invoke body, a posted call message), read strictly and within
// bounds. The JSON library reads iteratively, but writing, copying and comparing values
// recurse, so nesting is capped before the text reaches it. Failures read like
// "<what went wrong> at line 1 column 7".
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"

namespace orlith {

// Arrays and objects may nest this deep; one level more is refused.
inline constexpr std::size_t kMaxPageJsonDepth = 128;

// "line L column C" of the byte at `offset` (1-based column counted in bytes; an offset past the
// end names the place just after the last byte).
std::string text_position(std::string_view text, std::size_t offset);

// Parses `text` as one JSON value: no comments, no trailing text, valid UTF-8 in strings, lone
// surrogate escapes refused. `callback` is handed to the JSON library as its parse callback.
Result<Json> parse_page_json(std::string_view text,
                             const Json::parser_callback_t& callback = nullptr);

}  // namespace orlith
