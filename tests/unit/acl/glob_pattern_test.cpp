#include "base/glob.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orlith {
namespace {

struct MatchCase {
  std::string pattern;
  std::string label;
  bool matches;
};

class GlobMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(GlobMatch, MatchesWholeLabel) {
  const MatchCase& c = GetParam();
  auto pattern = GlobPattern::compile(c.pattern);
  ASSERT_TRUE(pattern) << pattern.error().message;
  EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " against " << c.label;
  EXPECT_EQ(pattern->source(), c.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, GlobMatch,
    ::testing::Values(
        // A plain label is compared exactly: case, length and every byte count.
        MatchCase{"main", "main", true}, MatchCase{"main", "Main", false},
        MatchCase{"main", "MAIN", false}, MatchCase{"main", "main2", false},
        MatchCase{"main", "mai", false}, MatchCase{"main", "xmain", false},
        MatchCase{"main", "", false}, MatchCase{"main", std::string("main\0", 5), false},
        MatchCase{"", "", true}, MatchCase{"", "a", false},
        // "*" is any run, "/" included; "?" exactly one character, counted in code points.
        MatchCase{"*", "", true}, MatchCase{"*", "a/b:c", true},
        MatchCase{"win-*", "win-", true}, MatchCase{"win-*", "win-12", true},
        MatchCase{"win-*", "win", false}, MatchCase{"*-pane", "a-b-pane", true},
        MatchCase{"*-pane", "a-pane-x", false}, MatchCase{"a*b*c", "abxbxc", true},
        MatchCase{"a*b*c", "abxbx", false}, MatchCase{"?", "a", true},
        MatchCase{"?", "", false}, MatchCase{"?", "ab", false},
        MatchCase{"?", "\xC3\xA9", true}, MatchCase{"??", "\xC3\xA9", false},
        MatchCase{"\xE6\x97\xA5*", "\xE6\x97\xA5\xE6\x9C\xAC", true},
        // Sets, ranges, negation, and "]" or "-" as members.
        MatchCase{"[abc]x", "bx", true}, MatchCase{"[abc]x", "dx", false},
        MatchCase{"[a-c]", "b", true}, MatchCase{"[a-c]", "d", false},
        MatchCase{"[!a-c]", "d", true}, MatchCase{"[!a-c]", "a", false},
        MatchCase{"[!a-c]", "", false}, MatchCase{"[]]", "]", true},
        MatchCase{"[!]]", "]", false}, MatchCase{"[!]]", "a", true},
        MatchCase{"[a-]", "-", true}, MatchCase{"[*?]", "?", true},
        MatchCase{"[*?]", "x", false}, MatchCase{"[\xC3\xA9]", "\xC3\xA9", true},
        MatchCase{"[!\xC3\xA9]", "\xC3\xA9", false},
        // "**" as a whole component, with or without the components it stands for.
        MatchCase{"**", "a/b/c", true}, MatchCase{"a/**", "a/b/c", true},
        MatchCase{"a/**", "a/", true}, MatchCase{"a/**", "a", false},
        MatchCase{"a/**", "b/a", false}, MatchCase{"**/b", "b", true},
        MatchCase{"**/b", "x/y/b", true}, MatchCase{"**/b", "xb", false},
        MatchCase{"a/**/b", "a/b", true}, MatchCase{"a/**/b", "a/x/y/b", true},
        MatchCase{"a/**/b", "a/xb", false}, MatchCase{"a/**/b", "ab", false},
        // Labels that are not UTF-8 still match only what they spell.
        MatchCase{"?", "\xFF", true}, MatchCase{"main", "ma\xFFn", false},
        // Many stars over a long label that almost matches: no backtracking blow-up.
        MatchCase{"*a*a*a*a*a*a*a*a*b", std::string(4000, 'a'), false}));

TEST(GlobCompile, RefusesMalformedPatterns) {
  const std::string cases[] = {
      "[abc",        "[!",     "[",   "a**",       "**a",          "a/**b", "a**/b",
      "***",         "[z-a]",  "\xFF", "\xC3",     "ma\xED\xA0\x80n",  // lone surrogate
      std::string(GlobPattern::kMaxTokens + 1, '?'),
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(GlobPattern::compile(text)) << text;
  }
  EXPECT_TRUE(GlobPattern::compile(std::string(GlobPattern::kMaxTokens, '?')));
}

TEST(GlobCompile, EqualityFollowsSourceText) {
  EXPECT_EQ(*GlobPattern::compile("ma*"), *GlobPattern::compile("ma*"));
  EXPECT_FALSE(*GlobPattern::compile("ma*") == *GlobPattern::compile("ma?"));
}

}  // namespace
}  // namespace orlith
