#pragma once
// The per-launch invoke key guards every call: a page (or frame) that does not hold it gets no
// answer at all.
#include <string_view>

namespace orlith {

// The standard-error line of a dropped call. It must name neither key: the expected one is the
// launch's secret and the received one may be a near miss of it.
inline constexpr std::string_view kInvokeKeyMismatchLine =
    "the __SHELL_INVOKE_KEY__ of a command did not match this launch's key; the call was dropped";

// Compares in time that depends only on the expected key's length, so the answer's timing tells a
// guessing page nothing about how much of its guess was right.
bool invoke_key_matches(std::string_view received, std::string_view expected);

}  // namespace orlith
