#include "bridge/page_json.hpp"

#include <algorithm>

namespace orlith {
namespace {

// Counts brackets outside strings. Up to the first syntax error this is the true nesting depth,
// and the JSON library stops at that error, so it never builds anything deeper than allowed.
std::size_t first_excess_bracket(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxPageJsonDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The library's text is "[json.exception.parse_error.101] parse error at line 1, column 1:
// syntax error while parsing value - invalid literal; last read: 'x'". Only the description is
// kept: the position is rewritten in our form, and the echoed token is dropped because it is
// page bytes (possibly control characters or broken UTF-8) that would end up in page scripts.
std::string describe(std::string_view what) {
  std::string_view description = what;
  if (const auto syntax = what.find("syntax error "); syntax != std::string_view::npos) {
    description = what.substr(syntax);
  } else if (const auto colon = what.find(": "); colon != std::string_view::npos) {
    description = what.substr(colon + 2);
  } else if (const auto bracket = what.find("] "); bracket != std::string_view::npos) {
    description = what.substr(bracket + 2);
  }
  if (const auto echo = description.find("; last read: "); echo != std::string_view::npos)
    description = description.substr(0, echo);
  return std::string(description);
}

}  // namespace

std::string text_position(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  return "line " + std::to_string(lines + 1) + " column " + std::to_string(offset - line_start + 1);
}

Result<Json> parse_page_json(std::string_view text, const Json::parser_callback_t& callback) {
  if (const auto excess = first_excess_bracket(text); excess != std::string_view::npos)
    return fail("recursion limit exceeded at " + text_position(text, excess));
  try {
    return Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                       /*ignore_comments=*/false);
  } catch (const Json::parse_error& e) {
    // `byte` counts the bytes read, the offending one (or the end of input) included.
    const std::size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    return fail(describe(e.what()) + " at " + text_position(text, offset));
  } catch (const Json::exception& e) {
    // A number too large for a double, for example.
    return fail(describe(e.what()));
  }
}

}  // namespace orlith
