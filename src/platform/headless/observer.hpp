#pragma once
// Where the simulated machine reports what a person would see (windows, dialogs, scripts run in
// pages). The headless host prints each observation as one JSON line; tests collect them.
#include <functional>

#include "base/json.hpp"

namespace orlith::headless {

// Called from any thread; implementations serialise their output.
using Observer = std::function<void(const Json& observation)>;

}  // namespace orlith::headless
