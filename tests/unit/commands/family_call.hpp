#pragma once
// What a page sees of one call, in a form a table of cases can hold.
#include <string>

#include "test_shell.hpp"

namespace orlith::testing {

// The answer's value, or "error: " + the text the call was rejected with.
inline Json page_sees(TestShell& shell, const std::string& key, InvokeBody body = Json::object()) {
  const InvokeAnswer answer = shell.invoke(key, std::move(body));
  if (const auto* ok = std::get_if<JsonSuccess>(&answer)) return Json::parse(ok->json_text);
  if (const auto* failure = std::get_if<Failure>(&answer)) {
    const Json& value = failure->value;
    return "error: " + (value.is_string() ? value.get<std::string>() : value.dump());
  }
  return "raw bytes";
}

}  // namespace orlith::testing
