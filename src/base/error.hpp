#pragma once
// Errors are values: a failure carries one human-readable message, built in one place.
#include <expected>
#include <string>
#include <utility>

namespace orlith {

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace orlith
