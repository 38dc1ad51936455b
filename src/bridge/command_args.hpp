#pragma once
// Reads a command's arguments from the call's JSON body by key, with the messages pages see.
// A body that is not a JSON object has no keys; an optional argument that is absent or null
// reads as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "bridge/invoke.hpp"

namespace orlith {

// How a JSON value is read as T; the reason text of a mismatch is what pages see after
// "invalid args `key` for command `name`: ".
template <class T>
struct ArgType;

template <> struct ArgType<std::string> { static Result<std::string> read(const Json& v); };
// The string inside the call's body, read in place: valid while the body is.
template <> struct ArgType<std::string_view> { static Result<std::string_view> read(const Json& v); };
template <> struct ArgType<bool> { static Result<bool> read(const Json& v); };
template <> struct ArgType<std::uint8_t> { static Result<std::uint8_t> read(const Json& v); };
template <> struct ArgType<std::uint32_t> { static Result<std::uint32_t> read(const Json& v); };
template <> struct ArgType<std::int32_t> { static Result<std::int32_t> read(const Json& v); };
template <> struct ArgType<std::uint64_t> { static Result<std::uint64_t> read(const Json& v); };
template <> struct ArgType<double> { static Result<double> read(const Json& v); };
template <> struct ArgType<Json> { static Result<Json> read(const Json& v) { return v; } };
template <class T>
struct ArgType<std::vector<T>> {
  static Result<std::vector<T>> read(const Json& v);
};

// serde-style description of a JSON value in a type mismatch: `string "x"`, `integer `5``...
std::string describe_unexpected(const Json& value);
Error invalid_type(const Json& value, std::string_view expected);

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const InvokeBody& body) : m_command(command), m_body(body) {}

  // The value under `key`; fails when it is absent (or the body is raw bytes).
  Result<const Json*> value(std::string_view key) const;
  // The value under `key`, or null when absent or JSON null.
  Result<const Json*> optional_value(std::string_view key) const;

  template <class T>
  Result<T> get(std::string_view key) const {
    auto v = value(key);
    if (!v) return std::unexpected(v.error());
    auto read = ArgType<T>::read(**v);
    if (!read) return std::unexpected(invalid(key, read.error().message));
    return read;
  }

  template <class T>
  Result<std::optional<T>> get_optional(std::string_view key) const {
    auto v = optional_value(key);
    if (!v) return std::unexpected(v.error());
    if (!*v) return std::optional<T>{};
    auto read = ArgType<T>::read(**v);
    if (!read) return std::unexpected(invalid(key, read.error().message));
    return std::optional<T>(std::move(*read));
  }

  // "invalid args `key` for command `name`: reason"
  Error invalid(std::string_view key, std::string_view reason) const;
  const std::string& command() const { return m_command; }

 private:
  std::string m_command;
  const InvokeBody& m_body;
};

template <class T>
Result<std::vector<T>> ArgType<std::vector<T>>::read(const Json& v) {
  if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& item : v) {
    auto read = ArgType<T>::read(item);
    if (!read) return std::unexpected(read.error());
    out.push_back(std::move(*read));
  }
  return out;
}

}  // namespace orlith
