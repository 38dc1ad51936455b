#pragma once
// One call from a page, as either transport delivers it, and the answer it gets back.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/json.hpp"
#include "platform/web_engine.hpp"

namespace orlith {

// A JSON body, or raw bytes (an ArrayBuffer, a typed array or an array on the page side).
struct RawBody {
  std::string bytes;
};
using InvokeBody = std::variant<Json, RawBody>;

struct InvokeRequest {
  std::string command;   // the command key as sent, e.g. "plugin:window|title"
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string url;       // the calling page's origin (HTTP) or URL (posted message)
  InvokeBody body = Json::object();
  HeaderList headers;
  std::string invoke_key;
};

struct JsonSuccess {
  std::string json_text;
  // The text is the shell's own compact serialization of a value (each key once, valid UTF-8,
  // non-ASCII written as is), so a script can be made of it without reading it back. False for
  // text from anywhere else.
  bool serialized_by_shell = false;
};
struct RawSuccess {
  std::string bytes;
};
struct Failure {
  Json value;  // as a rule a string message
};
using InvokeAnswer = std::variant<JsonSuccess, RawSuccess, Failure>;

// Header lookup without regard to case, as HTTP names compare.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

}  // namespace orlith
