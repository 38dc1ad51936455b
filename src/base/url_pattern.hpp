#pragma once
// URL patterns for grants that cover remote pages (the WHATWG URL Pattern standard's
// constructor-string form, e.g. "https://*.example.com/app/*").
//
// Supported, with the standard's meaning:
// - one absolute constructor string that names its scheme: "scheme://host:port/path?query#hash",
//   user information included; components left out match anything ("https://example.com"
//   matches every path, query and fragment); a port equal to the scheme's default is no port;
// - in every component: literal text, "\" escapes, "*" (any run, "." and "/" included), named
//   groups ":name" (one host label or one path segment), "{...}" groups and the modifiers
//   "?", "*" and "+"; in paths of special schemes a "/" before a group belongs to the group
//   ("/app/:page?" matches "/app" and "/app/x").
// Not supported, refused when compiled rather than matched differently:
// - regular-expression groups "(...)", the dictionary form, base URLs and options (no
//   ignore-case), and any text outside printable ASCII (no internationalised host names).
// Literal text is canonicalised as the URL parser writes it (scheme and host in lower case,
// reserved characters percent-encoded, a port without leading zeros). It is not otherwise
// normalised: a literal host "127.1" or a literal path "/a/../b" never matches, because the
// URL parser never produces them; write hosts and paths in their canonical form.
//
// Matching is a simulation of the compiled pattern over each component: its cost is linear
// in the URL for a given pattern, whatever the URL holds.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "base/url.hpp"

namespace orlith {

class UrlPattern {
 public:
  // Pattern texts are written by hand into grants; longer ones are refused.
  static constexpr std::size_t kMaxPatternLength = 2048;
  // A URL longer than this is not tested (the test fails), which a grant treats as no match.
  static constexpr std::size_t kMaxUrlLength = 65536;

  static Result<UrlPattern> compile(std::string_view text);

  // Whether every component of `url` matches.
  Result<bool> test(const Url& url) const;

  const std::string& source() const { return m_source; }

  // One instruction of a component's compiled form (a small automaton over bytes).
  struct Instruction {
    enum class Op : std::uint8_t { kByte, kAnyExcept, kAny, kSplit, kJump, kMatch };
    Op op = Op::kMatch;
    char byte = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
  };
  struct ComponentMatcher {
    std::vector<Instruction> program;
    bool matches(std::string_view text) const;
  };

 private:
  UrlPattern() = default;

  std::string m_source;
  // protocol, username, password, hostname, port, pathname, search, hash
  std::array<ComponentMatcher, 8> m_components;
};

}  // namespace orlith
