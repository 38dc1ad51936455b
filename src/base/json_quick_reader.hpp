#pragma once
// A fast reader for the JSON that pages send, for the common case: it reads strict JSON text
// (RFC 8259, valid UTF-8, no lone surrogates, at most `max_depth` levels of nesting) and builds
// exactly the value the JSON library builds from it, types included (integers without a sign
// are unsigned, with one signed; everything else a float read as the library reads it).
//
// It gives up, rather than decide, on whatever is unusual: any syntax error, a key given twice
// in one object, an integer past 64 bits, a float the library would refuse, a byte-order mark.
// The caller then reads the text with the library itself, which has the last word on what is
// valid and how a failure is worded. So a wrong refusal here costs time, never an answer.
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/json.hpp"

namespace orlith {

std::optional<Json> read_json_quickly(std::string_view text, std::size_t max_depth);

}  // namespace orlith
