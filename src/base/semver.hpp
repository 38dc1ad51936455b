#pragma once
// Semantic Versioning 2.0.0: parse and print.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace orlith {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;

  static Result<SemVer> parse(std::string_view text);
  std::string to_string() const;

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Precedence as SemVer defines it (build metadata ignored): negative, zero or positive.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace orlith
