#include "bridge/posted_message.hpp"

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "base/json_quick_reader.hpp"
#include "bridge/ipc_request.hpp"
#include "bridge/page_json.hpp"
#include "bridge/script_text.hpp"

namespace orlith {
namespace {

constexpr std::string_view kKeyField = "__SHELL_INVOKE_KEY__";
constexpr std::array<std::string_view, 6> kFields = {"cmd",     "callback", "error",
                                                     "payload", "options",  kKeyField};
constexpr std::array<std::string_view, 2> kOptionFields = {"headers", "customProtocolIpcBlocked"};

template <std::size_t N>
std::optional<std::size_t> field_index(const std::array<std::string_view, N>& fields,
                                       std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (fields[i] == name) return i;
  return std::nullopt;
}

// How a wrong value is named in a message. String contents are left out: they are page text
// and can be of any length.
std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

// As an HTTP header value may hold it: no control characters but tab, no DEL.
bool is_header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// The JSON library reports no positions for values, so every message about the message's shape
// points at the end of the document, where a reader of the text finds the object's close. The
// place is worked out only when a message is made: counting lines costs a pass over the whole
// text, which a call that reads well never needs.
class MessageReader {
 public:
  explicit MessageReader(std::string_view text) : m_text(text) {}

  std::unexpected<Error> error(std::string text) const {
    std::size_t end = m_text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) end = 0;
    return fail(text + " at " + text_position(m_text, end));
  }
  std::unexpected<Error> invalid_type(const Json& value, std::string_view expected,
                                      std::string_view field) const {
    return error("invalid type: " + describe_value(value) + ", expected " + std::string(expected) +
                 " for field `" + std::string(field) + "`");
  }

  // Moved out of the message, which is read once.
  Result<std::string> take_string(Json& value, std::string_view field) const {
    if (!value.is_string()) return invalid_type(value, "a string", field);
    return std::move(value.get_ref<std::string&>());
  }

  Result<std::uint32_t> u32(const Json& value, std::string_view field) const {
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
      return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    if (value.is_number_integer())
      return error("invalid value: " + describe_value(value) + ", expected u32 for field `" +
                   std::string(field) + "`");
    return invalid_type(value, "u32", field);
  }

  Result<HeaderList> headers(const Json& value) const {
    if (!value.is_object()) return invalid_type(value, "a map of header names to strings", "headers");
    HeaderList headers;
    for (const auto& [name, header] : value.items()) {
      if (!is_http_token(name)) return error("invalid HTTP header name in field `headers`");
      if (!header.is_string()) return invalid_type(header, "a string", "headers`, header `" + name);
      std::string text = header.get<std::string>();
      if (!is_header_value(text))
        return error("invalid HTTP header value for header `" + name + "` in field `headers`");
      headers.emplace_back(name, std::move(text));
    }
    return headers;
  }

 private:
  std::string_view m_text;
};

// Remembers the first member given twice, for the message's own fields and those of `options`.
// Keys of the top-level object arrive at depth 1; keys at depth 2 belong to the object that is
// the value of the latest top-level key.
struct DuplicateWatch {
  std::array<bool, kFields.size()> seen{};
  std::array<bool, kOptionFields.size()> option_seen{};
  bool in_options = false;
  std::optional<std::string> duplicate;

  void operator()(std::size_t depth, const std::string& name) {
    if (duplicate) return;
    if (depth == 1) {
      in_options = name == "options";
      if (const auto index = field_index(kFields, name)) {
        if (seen[*index]) duplicate = name;
        seen[*index] = true;
      }
    } else if (depth == 2 && in_options) {
      if (const auto index = field_index(kOptionFields, name)) {
        if (option_seen[*index]) duplicate = name;
        option_seen[*index] = true;
      }
    }
  }
};

// Where the value of the message's `payload` member begins and ends (its bytes, without the
// space before it); defined with the salvager, which walks the message the same way.
std::optional<std::pair<std::size_t, std::size_t>> payload_span(std::string_view text);

// The payload lies one level inside the message, and may nest as deep as an HTTP body. Where it
// nests deeper, the refusal names the place in the payload, so that a page is told the same on
// both transports.
constexpr std::size_t kMessageDepth = kMaxPageJsonDepth + 1;

std::unexpected<Error> unreadable_message(std::string_view text, Error error) {
  const std::size_t excess = excess_nesting_offset(text, kMessageDepth);
  if (excess == std::string_view::npos || error.message != recursion_limit_message(text, excess))
    return std::unexpected(std::move(error));
  const auto payload = payload_span(text);
  if (!payload || excess < payload->first || excess >= payload->second) return std::unexpected(std::move(error));
  const std::string_view value = text.substr(payload->first, payload->second - payload->first);
  return fail(recursion_limit_message(value, excess - payload->first));
}

}  // namespace

Result<PostedCall> read_posted_message(std::string_view text, std::string page_url) {
  // A member given twice is refused by name. The quick reader takes no text that gives any key
  // twice, so only the library's reading, which keeps the last of them silently, needs watching.
  DuplicateWatch watch;
  auto quick = read_json_quickly(text, kMessageDepth);
  Result<Json> parsed = quick ? Result<Json>(std::move(*quick))
                              : parse_page_json_with_library(
                                    text, [&watch](std::size_t depth, const std::string& key) { watch(depth, key); },
                                    kMessageDepth);
  if (!parsed) return unreadable_message(text, std::move(parsed.error()));
  const MessageReader reader(text);
  if (watch.duplicate) return reader.error("duplicate field `" + *watch.duplicate + "`");
  if (!parsed->is_object())
    return reader.error("invalid type: " + describe_value(*parsed) + ", expected a call message");

  PostedCall call;
  call.request.url = std::move(page_url);
  std::array<bool, kFields.size()> present{};
  // Members are checked in the order they were written, as a streaming reader would meet them.
  for (auto& [name, value] : parsed->items()) {
    const auto index = field_index(kFields, name);
    if (!index) continue;
    present[*index] = true;
    if (name == "cmd") {
      auto cmd = reader.take_string(value, name);
      if (!cmd) return std::unexpected(cmd.error());
      call.request.command = std::move(*cmd);
    } else if (name == "callback" || name == "error") {
      auto id = reader.u32(value, name);
      if (!id) return std::unexpected(id.error());
      (name == "callback" ? call.request.callback : call.request.error) = *id;
    } else if (name == "payload") {
      call.request.body = std::move(value);
    } else if (name == kKeyField) {
      auto key = reader.take_string(value, name);
      if (!key) return std::unexpected(key.error());
      call.request.invoke_key = std::move(*key);
    } else if (!value.is_null()) {  // options; null reads as absent
      if (!value.is_object()) return reader.invalid_type(value, "an object", name);
      for (const auto& [option, option_value] : value.items()) {
        if (option == "headers") {
          auto headers = reader.headers(option_value);
          if (!headers) return std::unexpected(headers.error());
          call.request.headers = std::move(*headers);
        } else if (option == "customProtocolIpcBlocked") {
          if (!option_value.is_boolean()) return reader.invalid_type(option_value, "a boolean", option);
          call.custom_protocol_ipc_blocked = option_value.get<bool>();
        }
      }
    }
  }
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (!present[i] && kFields[i] != "options")
      return reader.error("missing field `" + std::string(kFields[i]) + "`");
  }
  return call;
}

namespace {

// Walks a call message's top level without judging the values it skips. Linear in the text,
// with no recursion: nested values are skipped by counting brackets outside strings.
class CallSalvager {
 public:
  explicit CallSalvager(std::string_view text) : m_text(text) {}

  std::optional<SalvagedCall> run() {
    std::optional<std::uint32_t> callback, error;
    std::optional<std::string> key;
    if (!take('{')) return std::nullopt;
    if (take('}')) return std::nullopt;
    do {
      auto name = plain_string();
      if (!name || !take(':')) return std::nullopt;
      if (*name == "callback" || *name == "error") {
        auto& slot = *name == "callback" ? callback : error;
        if (slot) return std::nullopt;  // given twice: which one the page meant is unknown
        slot = u32();
        if (!slot) return std::nullopt;
      } else if (*name == kKeyField) {
        if (key) return std::nullopt;
        key = plain_string();
        if (!key) return std::nullopt;
      } else if (!skip_value()) {
        return std::nullopt;
      }
    } while (take(','));
    if (!take('}') || (skip_space(), m_at != m_text.size())) return std::nullopt;
    if (!callback || !error || !key) return std::nullopt;
    return SalvagedCall{*callback, *error, std::move(*key)};
  }

  // The span of the one `payload` member among the top-level members; none when the text is
  // not one object of members with plain names, or gives `payload` twice or not at all.
  std::optional<std::pair<std::size_t, std::size_t>> payload() {
    std::optional<std::pair<std::size_t, std::size_t>> span;
    if (!take('{')) return std::nullopt;
    do {
      auto name = plain_string();
      if (!name || !take(':')) return std::nullopt;
      skip_space();
      const std::size_t start = m_at;
      if (!skip_value()) return std::nullopt;
      if (*name == "payload") {
        if (span) return std::nullopt;
        span.emplace(start, m_at);
      }
    } while (take(','));
    return span;
  }

 private:
  void skip_space() {
    while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                    m_text[m_at] == '\r'))
      ++m_at;
  }
  bool take(char c) {
    skip_space();
    if (m_at >= m_text.size() || m_text[m_at] != c) return false;
    ++m_at;
    return true;
  }
  // A string with no escapes and no control characters.
  std::optional<std::string> plain_string() {
    if (!take('"')) return std::nullopt;
    const std::size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] != '"') {
      const auto byte = static_cast<unsigned char>(m_text[m_at]);
      if (byte == '\\' || byte < 0x20) return std::nullopt;
      ++m_at;
    }
    if (m_at >= m_text.size()) return std::nullopt;
    return std::string(m_text.substr(start, m_at++ - start));
  }
  std::optional<std::uint32_t> u32() {
    skip_space();
    std::uint64_t value = 0;
    const std::size_t start = m_at;
    while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
      value = value * 10 + static_cast<std::uint64_t>(m_text[m_at] - '0');
      if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      ++m_at;
    }
    const std::size_t digits = m_at - start;
    if (digits == 0 || (digits > 1 && m_text[start] == '0')) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  // Any value up to the next `,` or `}` of the top level.
  bool skip_value() {
    skip_space();
    std::size_t depth = 0;
    const std::size_t start = m_at;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (c == '"') {
        for (++m_at; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at)
          if (m_text[m_at] == '\\') ++m_at;
        if (m_at >= m_text.size()) return false;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
      ++m_at;
    }
    return depth == 0 && m_at > start && m_at < m_text.size();
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

std::optional<std::pair<std::size_t, std::size_t>> payload_span(std::string_view text) {
  return CallSalvager(text).payload();
}

}  // namespace

std::optional<SalvagedCall> salvage_posted_call(std::string_view text) { return CallSalvager(text).run(); }

std::string json_error_script(std::string_view message) {
  return "console.error(" + script_safe_json(Json("JSON error: " + std::string(message))) + ")";
}

}  // namespace orlith
