#include "bridge/page_json.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/json_members.hpp"
#include "base/json_quick_reader.hpp"

namespace orlith {
namespace {

// Counts brackets outside strings. Up to the first syntax error this is the true nesting depth,
// so where the JSON library stops at that depth this names the bracket it stopped at.
std::size_t first_excess_bracket(std::string_view text, std::size_t max_depth) {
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
      if (++depth > max_depth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// The JSON library takes a NUL byte outside strings for the end of the input, so it would read
// `{"a":1}<NUL>anything` as `{"a":1}`. Every NUL outside strings is given to it as another
// control byte instead, which it refuses, and words, as it does any stray control byte there;
// a NUL inside a string keeps its own text. Strings are followed as first_excess_bracket does:
// exact up to the first syntax error, which is where the library stops anyway. None when the
// text holds no NUL.
std::optional<std::string> without_bare_nul(std::string_view text) {
  if (text.find('\0') == std::string_view::npos) return std::nullopt;
  std::string copy(text);
  bool in_string = false;
  bool escaped = false;
  for (char& c : copy) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '\0') {
      c = '\x01';
    }
  }
  return copy;
}

// The names the library gives the token it expected, in the clause "; expected <name>" that may
// end its text.
constexpr std::string_view kExpectedTokens[] = {
    "'[', '{', or a literal", "end of input", "string literal", "number literal", "true literal",
    "false literal", "null literal", "'['", "'{'", "']'", "'}'", "':'", "','",
};

// The library's text is "[json.exception.parse_error.101] parse error at line 1, column 1:
// syntax error while parsing value - invalid literal; last read: 'x'; expected end of input".
// Only the description is kept: the position is rewritten in our form, and the echoed token is
// dropped because it is page bytes (possibly control characters or broken UTF-8) that would end
// up in page scripts; the clause naming what was expected, which follows the echo, stays. The
// echo cannot pass for that clause: it ends with the byte the library refused, and no byte it
// refuses comes right after a quote.
std::string describe(std::string_view what) {
  std::string_view description = what;
  if (const auto syntax = what.find("syntax error "); syntax != std::string_view::npos) {
    description = what.substr(syntax);
  } else if (const auto colon = what.find(": "); colon != std::string_view::npos) {
    description = what.substr(colon + 2);
  } else if (const auto bracket = what.find("] "); bracket != std::string_view::npos) {
    description = what.substr(bracket + 2);
  }
  const auto echo = description.find("; last read: '");
  if (echo == std::string_view::npos) return std::string(description);
  std::string kept(description.substr(0, echo));
  for (const std::string_view token : kExpectedTokens) {
    const std::string clause = "'; expected " + std::string(token);
    if (description.ends_with(clause)) {
      kept += clause.substr(1);
      break;
    }
  }
  return kept;
}

// Builds the value from the library's parse events. Objects keep their members in a vector (the
// order-keeping object type is one); new keys are appended directly and a key index is kept
// beside each open object once it has more than a few members.
class ValueBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  ValueBuilder(const JsonKeyObserver& observe_key, std::size_t max_depth)
      : m_observe_key(observe_key), m_max_depth(max_depth) {}

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
  bool string(string_t& value) { return add(Json(std::move(value))); }
  bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(string_t& key) {
    if (m_observe_key) m_observe_key(m_open.size(), key);
    m_open.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const Json::exception& error) {
    m_error_position = position;
    m_error_text = describe(error.what());
    m_failed_in_syntax = error.id >= 100 && error.id < 200;  // parse_error, as opposed to overflow
    return false;
  }

  Json take() { return std::move(m_root); }
  const std::string& error_text() const { return m_error_text; }
  std::size_t error_position() const { return m_error_position; }
  bool failed_in_syntax() const { return m_failed_in_syntax; }
  bool too_deep() const { return m_too_deep; }

 private:
  static constexpr std::size_t kIndexFrom = 8;

  // The object type's own operator[] takes keys; members are reached by place here.
  template <class Members>
  static auto& entry(Members& members, std::size_t i) {
    return *(members.begin() + static_cast<std::ptrdiff_t>(i));
  }

  struct Open {
    Json* value;
    std::string key;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
  };

  Json* add(Json value) {
    if (m_open.empty()) {
      m_root = std::move(value);
      return &m_root;
    }
    Open& parent = m_open.back();
    if (parent.value->is_array()) {
      auto& array = parent.value->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return &array.back();
    }
    auto& members = parent.value->get_ref<Json::object_t&>();
    if (const auto at = find(parent, members)) {
      Json& member = entry(members, *at).second;
      member = std::move(value);
      return &member;
    }
    Json& member = append_new_member(members, parent.key, std::move(value));
    if (parent.index) parent.index->emplace(std::move(parent.key), members.size() - 1);
    else if (members.size() > kIndexFrom) build_index(parent, members);
    return &member;
  }

  std::optional<std::size_t> find(const Open& parent, const Json::object_t& members) const {
    if (parent.index) {
      const auto it = parent.index->find(parent.key);
      if (it == parent.index->end()) return std::nullopt;
      return it->second;
    }
    for (std::size_t i = 0; i < members.size(); ++i)
      if (entry(members, i).first == parent.key) return i;
    return std::nullopt;
  }

  static void build_index(Open& parent, const Json::object_t& members) {
    parent.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    for (std::size_t i = 0; i < members.size(); ++i) parent.index->emplace(entry(members, i).first, i);
  }

  // Refusing here stops the library at the bracket that goes too deep, after whatever syntax
  // error came before it.
  bool open(Json container) {
    if (m_open.size() >= m_max_depth) {
      m_too_deep = true;
      return false;
    }
    Json* value = add(std::move(container));
    m_open.push_back({value, {}, nullptr});
    return true;
  }
  bool close() {
    m_open.pop_back();
    return true;
  }

  const JsonKeyObserver& m_observe_key;
  std::size_t m_max_depth;
  Json m_root;
  std::vector<Open> m_open;
  std::string m_error_text;
  std::size_t m_error_position = 0;
  bool m_failed_in_syntax = false;
  bool m_too_deep = false;
};

}  // namespace

std::string text_position(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, std::min(offset, text.size()));
  const std::size_t lines = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  return "line " + std::to_string(lines + 1) + " column " + std::to_string(offset - line_start + 1);
}

std::size_t excess_nesting_offset(std::string_view text, std::size_t max_depth) {
  return first_excess_bracket(text, max_depth);
}

std::string recursion_limit_message(std::string_view text, std::size_t offset) {
  return "recursion limit exceeded at " + text_position(text, offset);
}

Result<Json> parse_page_json(std::string_view text, std::size_t max_depth) {
  // The common case in one pass; anything the quick reader leaves is read (and, when it is not
  // valid, worded) by the library.
  if (auto value = read_json_quickly(text, max_depth)) return std::move(*value);
  return parse_page_json_with_library(text, nullptr, max_depth);
}

Result<Json> parse_page_json_with_library(std::string_view text, const JsonKeyObserver& observe_key,
                                          std::size_t max_depth) {
  const std::optional<std::string> nul_refused = without_bare_nul(text);
  const std::string_view read = nul_refused ? std::string_view(*nul_refused) : text;
  ValueBuilder builder(observe_key, max_depth);
  if (Json::sax_parse(read.begin(), read.end(), &builder, Json::input_format_t::json,
                      /*strict=*/true, /*ignore_comments=*/false))
    return builder.take();
  if (builder.too_deep()) return fail(recursion_limit_message(text, first_excess_bracket(text, max_depth)));
  if (!builder.failed_in_syntax()) return fail(builder.error_text());
  // The position counts the bytes read, the offending one (or the end of input) included.
  const std::size_t position = builder.error_position();
  return fail(builder.error_text() + " at " + text_position(text, position > 0 ? position - 1 : 0));
}

}  // namespace orlith
