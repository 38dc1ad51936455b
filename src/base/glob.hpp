#pragma once
// Glob patterns over window and web-view labels, as grants name them.
//
// Rules: matching is case-sensitive and covers the whole label; "*" matches any run of
// characters (also "/"), "?" one character, "[abc]", "[a-z]" and "[!a]" one character from (or
// outside) a set; a "]" right after "[" or "[!" is a member. "**" must stand as a whole
// component between "/" separators: "**" alone matches every label, "a/**" every label below
// "a/", "**/b" and "a/**/b" also the labels without the middle components ("b", "a/b").
// Characters are Unicode code points (labels may hold letters of any script). There are no
// escapes: labels never contain "*", "?" or "[", and "[*]" names one literally if needed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace orlith {

class GlobPattern {
 public:
  // A pattern with more than this many elements is refused; labels are short, and the bound
  // keeps matching on fixed-size state.
  static constexpr std::size_t kMaxTokens = 256;

  static Result<GlobPattern> compile(std::string_view text);

  bool matches(std::string_view label) const;
  const std::string& source() const { return m_source; }

  // Two patterns are the same grant when they were compiled from the same text.
  friend bool operator==(const GlobPattern& a, const GlobPattern& b) {
    return a.m_source == b.m_source;
  }

  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    enum class Kind : std::uint8_t {
      kLiteral,
      kAnyChar,
      kAnyRun,
      kSet,
      // Lets the two tokens after it ("*" then "/") be skipped: the optional "**/" component.
      kOptionalComponents,
    };
    Kind kind = Kind::kLiteral;
    bool negated = false;
    char32_t value = 0;
    std::vector<Range> ranges;
  };

 private:
  GlobPattern(std::string source, std::shared_ptr<const std::vector<Token>> tokens, bool literal)
      : m_source(std::move(source)), m_tokens(std::move(tokens)), m_literal(literal) {}

  std::string m_source;
  // Shared so that copying a grant does not copy its compiled form.
  std::shared_ptr<const std::vector<Token>> m_tokens;
  // A pattern without wildcards matches by plain comparison (the usual case: "main").
  bool m_literal = true;
};

}  // namespace orlith
