// Every command reads its arguments from the page's JSON body through the typed readers. The
// input is one JSON value: read as each argument type, and as a body whose keys are read as
// each type. Beyond not crashing: an integer reader takes exactly the integers in its type's
// range and keeps their value; a list reads when each element does, failing with the first
// element's reason; the body reader agrees with the type reader, adding only which key and
// command; absent and null optional arguments read as none; every reason is non-empty UTF-8.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_args.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::ArgType;
using orlith::Json;
using orlith::fuzz::check;
using orlith::fuzz::check_reason;

constexpr const char* kCommand = "fuzz";

// The value of an integer JSON number, wide enough for both signed and unsigned ones.
std::optional<__int128> integer_value(const Json& value) {
  if (value.is_number_unsigned()) return static_cast<__int128>(value.get<std::uint64_t>());
  if (value.is_number_integer()) return static_cast<__int128>(value.get<std::int64_t>());
  return std::nullopt;
}

template <class T>
void check_integer(const Json& value) {
  const auto read = ArgType<T>::read(value);
  const auto wide = integer_value(value);
  const bool in_range = wide && *wide >= static_cast<__int128>(std::numeric_limits<T>::min()) &&
                        *wide <= static_cast<__int128>(std::numeric_limits<T>::max());
  check(read.has_value() == in_range);
  if (read) {
    check(static_cast<__int128>(*read) == *wide);
    return;
  }
  check_reason(read.error());
  check(read.error().message.starts_with(wide ? "invalid value: integer `" : "invalid type: "));
}

template <class T>
void check_list(const Json& value) {
  const auto list = ArgType<std::vector<T>>::read(value);
  if (!value.is_array()) {
    check(!list && list.error().message.starts_with("invalid type: "));
    check_reason(list.error());
    return;
  }
  std::vector<T> elements;
  for (const Json& item : value) {
    auto element = ArgType<T>::read(item);
    if (!element) {
      check(!list && list.error().message == element.error().message);
      return;
    }
    elements.push_back(std::move(*element));
  }
  check(list && *list == elements);
}

void check_scalars(const Json& value) {
  check_integer<std::uint8_t>(value);
  check_integer<std::uint32_t>(value);
  check_integer<std::int32_t>(value);
  check_integer<std::uint64_t>(value);
  const auto number = ArgType<double>::read(value);
  check(number.has_value() == value.is_number());
  if (!number) check_reason(number.error());
  const auto text = ArgType<std::string>::read(value);
  check(text.has_value() == value.is_string());
  if (text) check(*text == value.get_ref<const std::string&>());
  else check_reason(text.error());
  const auto flag = ArgType<bool>::read(value);
  check(flag.has_value() == value.is_boolean());
  if (!flag) check_reason(flag.error());
  check_reason(orlith::invalid_type(value, "anything"));
}

template <class T>
void check_key(const orlith::CommandArgs& args, const Json& body, const std::string& key) {
  const auto got = args.get<T>(key);
  const auto optional = args.get_optional<T>(key);
  const auto it = body.is_object() ? body.find(key) : body.end();
  if (it == body.end()) {
    check(!got && got.error().message == "command " + std::string(kCommand) + " missing required key " + key);
    check(optional && !*optional);
    return;
  }
  const auto read = ArgType<T>::read(*it);
  check(got.has_value() == read.has_value());
  if (!got) {
    check_reason(got.error());
    check(got.error().message.starts_with("invalid args `" + key + "` for command `" + kCommand + "`: ") &&
          got.error().message.ends_with(read.error().message));
  }
  if (it->is_null()) {
    check(optional && !*optional);
  } else {
    check(optional.has_value() == got.has_value());
    if (got) check(optional->has_value() && **optional == *got);
  }
}

void check_body(const Json& body) {
  const orlith::InvokeBody invoke_body = body;
  const orlith::CommandArgs args(kCommand, invoke_body);
  std::vector<std::string> keys{"rid", ""};
  if (body.is_object()) {
    for (auto it = body.begin(); it != body.end() && keys.size() < 6; ++it) keys.push_back(it.key());
  }
  for (const std::string& key : keys) {
    check_key<std::uint32_t>(args, body, key);
    check_key<std::string>(args, body, key);
    check_key<bool>(args, body, key);
    check_key<double>(args, body, key);
    check_key<std::vector<std::uint8_t>>(args, body, key);
    check_key<Json>(args, body, key);
  }
  // A bytes payload has no keys to read.
  const orlith::InvokeBody raw = orlith::RawBody{"\x01\x02"};
  const orlith::CommandArgs raw_args(kCommand, raw);
  const auto from_raw = raw_args.get_optional<std::string>(keys.back());
  check(!from_raw);
  check_reason(from_raw.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = orlith::fuzz::page_json(orlith::fuzz::as_text(data, size));
  if (!value) return 0;
  check_scalars(*value);
  check_list<std::uint8_t>(*value);
  check_list<std::string>(*value);
  check_list<std::int32_t>(*value);
  check_body(*value);
  if (value->is_array())
    for (const Json& element : *value) check_scalars(element);
  return 0;
}
