#pragma once
// JSON text from a page (an invoke body, a posted call message), read strictly and within
// bounds. Well-formed text is read in one pass by the quick reader; whatever it leaves (errors
// above all) goes to the JSON library, whose texts the failures keep. Nesting is capped while
// the library reads, so that the first fault in the text is the one reported, and no value
// deeper than the cap is built: writing, copying and comparing values recurse. Values are
// built here rather than by the library's own builder, whose insertion into order-keeping
// objects looks up every key linearly, so that an object with many keys costs linear time, not
// quadratic. Failures read like "<what went wrong> at
// line 1 column 7".
#include <cstddef>
#include <functional>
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

// Sees every object key as it is read, with the depth of the object holding it (1 for the
// members of a top-level object).
using JsonKeyObserver = std::function<void(std::size_t depth, const std::string& key)>;

// Parses `text` as one JSON value: no comments, no trailing text (a NUL byte included, which
// starts trailing text like any other), valid UTF-8 in strings, lone surrogate escapes refused,
// arrays and objects nested at most `max_depth` deep. A key given twice in one object keeps its
// first place and its last value.
Result<Json> parse_page_json(std::string_view text, std::size_t max_depth = kMaxPageJsonDepth);
// The same reading done by the JSON library alone: what parse_page_json falls back on, and the
// reference it is held to. `observe_key` sees the keys as they are read; parse_page_json takes
// none, as its quick reader leaves every text that gives a key twice to this one.
Result<Json> parse_page_json_with_library(std::string_view text,
                                          const JsonKeyObserver& observe_key = nullptr,
                                          std::size_t max_depth = kMaxPageJsonDepth);

// The offset of the first bracket outside strings that opens a level past `max_depth`; npos
// when there is none. Where `text` reads well up to that bracket, this is where reading it
// stops for its nesting.
std::size_t excess_nesting_offset(std::string_view text, std::size_t max_depth);
// The refusal of nesting too deep, at `offset` in `text`.
std::string recursion_limit_message(std::string_view text, std::size_t offset);

}  // namespace orlith
