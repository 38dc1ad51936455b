/*
 * Reads typed command arguments out of a call's JSON body and words the errors pages see. The get
 * templates in the header find a value with value or optional_value, pass it to the matching
 * ArgType read, and wrap a mismatch with invalid. The readers know neither the key nor the
 * command, so they return only the reason text.
 */
#include "bridge/command_args.hpp"

#include <cmath>
#include <limits>

namespace orlith {
namespace {

std::string number_text(const Json& v) { return v.dump(); }

// Unsigned is tested first because the JSON library's is_number_integer is true for unsigned
// values too. For u8, 300 exceeds 255 and gives "invalid value: integer `300`, expected u8". A
// float, even 5.0, is a type mismatch.
template <class T>
Result<T> read_integer(const Json& v, std::string_view expected) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return fail("invalid value: integer `" + number_text(v) + "`, expected " + std::string(expected));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    // The n > 0 guard matters: a negative n cast to uint64 becomes huge, so -1 would be refused
    // for i32.
    if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      return fail("invalid value: integer `" + number_text(v) + "`, expected " + std::string(expected));
    return static_cast<T>(n);
  }
  return std::unexpected(invalid_type(v, expected));
}

}  // namespace

std::string describe_unexpected(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + number_text(v) + "`";
    case Json::value_t::number_float: return "floating point `" + number_text(v) + "`";
    // With the default strict handler, dump throws on invalid UTF-8; replace writes U+FFFD
    // instead. The quotes in the message come from dump.
    case Json::value_t::string: return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
  }
}

Error invalid_type(const Json& value, std::string_view expected) {
  return Error{"invalid type: " + describe_unexpected(value) + ", expected " + std::string(expected)};
}

Result<std::string> ArgType<std::string>::read(const Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

Result<std::string_view> ArgType<std::string_view>::read(const Json& v) {
  if (!v.is_string()) return std::unexpected(invalid_type(v, "a string"));
  return std::string_view(v.get_ref<const std::string&>());
}

Result<bool> ArgType<bool>::read(const Json& v) {
  if (!v.is_boolean()) return std::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

Result<std::uint8_t> ArgType<std::uint8_t>::read(const Json& v) { return read_integer<std::uint8_t>(v, "u8"); }
Result<std::uint32_t> ArgType<std::uint32_t>::read(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::int32_t> ArgType<std::int32_t>::read(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::uint64_t> ArgType<std::uint64_t>::read(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }

Result<double> ArgType<double>::read(const Json& v) {
  if (!v.is_number()) return std::unexpected(invalid_type(v, "f64"));
  // Integers are accepted as well; beyond 2^53 they may be rounded.
  return v.get<double>();
}

// A key holding JSON null counts as present, so the reader then reports a type mismatch, not a
// missing key. The pointer leads into the body and must not outlive it.
Result<const Json*> CommandArgs::value(std::string_view key) const {
  if (std::holds_alternative<RawBody>(m_body))
    return fail("command " + m_command + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  const Json& body = std::get<Json>(m_body);
  if (body.is_object())
    if (auto it = body.find(std::string(key)); it != body.end()) return &*it;
  return fail("command " + m_command + " missing required key " + std::string(key));
}

// A null pointer here is success and means absent. A raw body still fails, even though the
// argument is optional.
Result<const Json*> CommandArgs::optional_value(std::string_view key) const {
  if (std::holds_alternative<RawBody>(m_body))
    return fail("command " + m_command + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  const Json& body = std::get<Json>(m_body);
  if (!body.is_object()) return nullptr;
  auto it = body.find(std::string(key));
  if (it == body.end() || it->is_null()) return nullptr;
  return &*it;
}

// Reading "5" as u32 under `id` ends as: invalid args `id` for command `name`: invalid type:
// string "5", expected u32.
Error CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  return Error{"invalid args `" + std::string(key) + "` for command `" + m_command + "`: " + std::string(reason)};
}

}  // namespace orlith
