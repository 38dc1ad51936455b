#pragma once
// The message transport of the invoke protocol: the JSON text a page posts when the `ipc` scheme
// failed for it, read into a call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "bridge/invoke.hpp"

namespace orlith {

struct PostedCall {
  InvokeRequest request;
  // The page's custom-protocol channel failed: its answers must not be fetched over it.
  bool custom_protocol_ipc_blocked = false;
};

// `text` must be an object with `cmd` (string), `callback` and `error` (unsigned 32-bit),
// `payload` (any value, becomes the JSON body) and `__SHELL_INVOKE_KEY__` (string); `options`
// may be absent or null, else an object whose `headers` (object of strings, default empty) and
// `customProtocolIpcBlocked` (boolean, default false) are read. Unknown members are ignored; any
// of the members named here given twice is refused. `page_url` becomes the request's url. The error names the
// field ("missing field `cmd` at line 1 column 40").
Result<PostedCall> read_posted_message(std::string_view text, std::string page_url);

// What is still readable of a posted call the reader above refuses (a payload with a lone
// surrogate, a number out of range, nesting past the bound): its callback ids and invoke key,
// when the text is one object that gives `callback` and `error` (unsigned 32-bit decimals) and
// `__SHELL_INVOKE_KEY__` (a string without escapes) once each among its own members. The
// other values are skipped by their brackets and quotes only. None when any of that fails.
struct SalvagedCall {
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string invoke_key;
};
std::optional<SalvagedCall> salvage_posted_call(std::string_view text);

// console.error("JSON error: " + message), as a script safe to evaluate in the page.
std::string json_error_script(std::string_view message);

}  // namespace orlith
