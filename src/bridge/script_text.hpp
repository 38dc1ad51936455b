#pragma once
// Page data written into script text. Every value becomes a literal that cannot end early,
// start markup or run anything: JSON text with "<", U+2028 and U+2029 escaped, and invalid
// UTF-8 replaced rather than passed through.
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/json.hpp"

namespace orlith {

// A JSON text that is also safe inside a script element and a JS source file.
std::string script_safe_json(const Json& value);
// A JS expression yielding `value`: JSON.parse over a string literal of its JSON text.
std::string script_value_expression(const Json& value);
// Replaces every "__SHELL_TEMPLATE_<name>__" in `source`; fails loudly (at launch, in tests) on
// a placeholder that has no value, since a half-rendered bridge would break every page.
struct TemplateValue {
  std::string_view name;
  std::string text;  // inserted as is
};
Result<std::string> render_template(std::string_view source,
                                    std::initializer_list<TemplateValue> values);

}  // namespace orlith
