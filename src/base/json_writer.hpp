#pragma once
// The shell's JSON text of a value, written in one pass. The text is byte for byte what the JSON
// library writes with dump(-1, ' ', ensure_ascii, replace): compact, keys in their order, broken
// UTF-8 replaced. Strings with broken UTF-8, floats and the library's own value kinds are handed
// to the library itself, so its rules for those stay the only ones.
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace orlith {

enum class JsonTextForm {
  // Non-ASCII text as it is (ensure_ascii off): what the HTTP transport answers with.
  Compact,
  // Only printable ASCII: every character from DEL up written as \uXXXX (ensure_ascii on), and
  // "<" as \u003c, so that the text can sit in a script inside a page whatever its strings hold.
  ScriptSafe,
};

std::string write_json(const Json& value, JsonTextForm form);
// Appends the text to `out`.
void append_json(std::string& out, const Json& value, JsonTextForm form);

// The JSON text of a list of numbers, one per byte ("[0,255,7]"): what a value of those bytes
// writes as, in either form.
std::string byte_list_json(std::string_view bytes);
// The numbers alone, comma-separated, appended to `out` ("0,255,7").
void append_byte_numbers(std::string& out, std::string_view bytes);

}  // namespace orlith
