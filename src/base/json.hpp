#pragma once
// One JSON type for the whole shell. Key order is kept as inserted because several answers
// (monitor records, event payloads) promise their keys in a fixed order.
#include <nlohmann/json.hpp>

namespace orlith {
using Json = nlohmann::ordered_json;
}
