#include "bridge/script_text.hpp"

#include "base/json_writer.hpp"

namespace orlith {

std::string script_safe_json(const Json& value) {
  // Every non-ASCII character as \uXXXX (so U+2028 and U+2029 cannot end a line in the script),
  // invalid UTF-8 from a page as U+FFFD instead of an exception, and "<" escaped, which keeps
  // "</script>" and "<!--" out of any page that embeds the script.
  return write_json(value, JsonTextForm::ScriptSafe);
}

std::string script_value_expression(const Json& value) {
  return "JSON.parse(" + script_safe_json(Json(script_safe_json(value))) + ")";
}

Result<std::string> render_template(std::string_view source,
                                    std::initializer_list<TemplateValue> values) {
  static constexpr std::string_view kPrefix = "__SHELL_TEMPLATE_";
  std::string out;
  out.reserve(source.size());
  std::size_t pos = 0;
  while (true) {
    const auto start = source.find(kPrefix, pos);
    if (start == std::string_view::npos) break;
    const auto name_start = start + kPrefix.size();
    const auto end = source.find("__", name_start);
    if (end == std::string_view::npos) return fail("unterminated template placeholder");
    const std::string_view name = source.substr(name_start, end - name_start);
    const TemplateValue* value = nullptr;
    for (const auto& v : values)
      if (v.name == name) value = &v;
    if (!value) return fail("template placeholder without a value: " + std::string(name));
    out.append(source.substr(pos, start - pos));
    out += value->text;
    pos = end + 2;
  }
  out.append(source.substr(pos));
  return out;
}

}  // namespace orlith
