/*
 * Checks the parser for JSON that a page sends: how deep it may nest, which value it builds, which
 * text a refusal carries and how a byte offset becomes a line and column. Inputs sit in tables and
 * go through parse_page_json. parse_page_json_with_library is called as well, for its key callback
 * and to show that both entries refuse with the same words. Many expectations go down to the exact
 * column, so a change in wording or counting shows up here.
 */
#include "bridge/page_json.hpp"

#include <gtest/gtest.h>

namespace orlith {
namespace {

// Writes the opening text `depth` times, then the closing text as often. One round of `{"a":[` and
// `]}` is two levels, so 64 rounds nest 128 deep.
std::string nested(std::size_t depth, std::string_view open = "[", std::string_view close = "]") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

TEST(PageJson, NestingIsCappedBeforeParsingAndStringsDoNotCount) {
  struct Case {
    std::string name;
    std::string text;
    bool accepted;
  };
  // Only the outer bracket is nesting. The 500 inside the string are text and would be far over
  // the cap if they were counted.
  const std::string brackets_in_string = "[\"" + std::string(500, '[') + "\"]";
  // The string begins with an escaped quote. A depth count that took it for the end of the string
  // would go on to count the 500 braces.
  const std::string escaped_quote = "[\"\\\"" + std::string(500, '{') + "\"]";
  // The cap is on depth, not on the number of brackets. The two siblings have 1 + 127 + 127 = 255
  // opening brackets but nest only 1 + 127 = 128 deep, so a closing bracket must lower the count
  // again.
  const Case cases[] = {
      {"128 arrays", nested(128), true},
      {"129 arrays", nested(129), false},
      {"129 objects and arrays", "[" + nested(64, "{\"a\":[", "]}") + "]", false},
      {"128 objects and arrays", nested(64, "{\"a\":[", "]}"), true},
      {"brackets inside a string", brackets_in_string, true},
      {"brackets after an escaped quote", escaped_quote, true},
      {"two deep siblings", "[" + nested(127) + "," + nested(127) + "]", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_page_json(c.text).has_value(), c.accepted) << c.name;
  }
  auto deep = parse_page_json(" " + nested(200));
  ASSERT_FALSE(deep);
  // The leading space takes column 1, so the 129th bracket, the first one too many, stands at
  // column 130.
  EXPECT_EQ(deep.error().message, "recursion limit exceeded at line 1 column 130");
}

// Values are built by our own code; they must come out as the JSON library itself reads them,
// member order and repeated keys (first place, last value) included.
TEST(PageJson, BuildsTheSameValueAsTheJsonLibrary) {
  std::string many_keys = "{";
  // Writes k0 to k12 with 0 to 12, then k0 to k6 again with 13 to 19; k3 comes a third time below.
  // The result must keep k0 first with the value 13, and k3 fourth with the object.
  for (int i = 0; i < 20; ++i) many_keys += "\"k" + std::to_string(i % 13) + "\":" + std::to_string(i) + ",";
  many_keys += "\"k3\":{\"k3\":[]},\"last\":0}";
  const std::string texts[] = {
      R"({"b":1,"a":2,"c":{"z":[],"y":{}}})",
      R"({"a":1,"b":2,"a":3})",
      many_keys,
      R"([{"x":[1,{"y":null}]},"s",1.5,-3,18446744073709551615,true,false,1e2])",
      R"("\u00e9\ud83d\ude00 \"q\" \\")",
      R"({"":{"":[[],{}]}})",
      " \t\r\n 0 \n",
  };
  for (const auto& text : texts) {
    auto parsed = parse_page_json(text);
    ASSERT_TRUE(parsed) << text << ": " << parsed.error().message;
    // Comparing the dumped texts makes the order of members count as well as their values.
    EXPECT_EQ(parsed->dump(), Json::parse(text).dump()) << text;
  }
}

TEST(PageJson, KeysAreSeenWithTheDepthOfTheirObject) {
  std::vector<std::pair<std::size_t, std::string>> seen;
  ASSERT_TRUE(parse_page_json_with_library(R"({"a":{"b":[{"c":1}]},"d":2})",
                                           [&](std::size_t depth, const std::string& key) { seen.emplace_back(depth, key); }));
  // Arrays add to the depth too: `c` is in an object, in an array, in an object, in the outer
  // object, which makes 4.
  EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, std::string>>{{1, "a"}, {2, "b"}, {4, "c"}, {1, "d"}}));
}

TEST(PageJson, SyntaxErrorsNameThePlaceAndEchoNoPageBytes) {
  struct Case {
    std::string text;
    std::string position;  // where the reader gave up
    std::string_view detail;
  };
  // Columns start at 1. When the text runs out, the position is one past its last byte, such as
  // column 4 for `tru`.
  const Case cases[] = {
      {"", "line 1 column 1", "unexpected end of input"},
      {"{", "line 1 column 2", "unexpected end of input"},
      {"[1,]", "line 1 column 4", "unexpected ']'"},
      {"tru", "line 1 column 4", "invalid literal"},
      {"1 2", "line 1 column 3", "expected end of input"},
      {"{\n  \"a\": x\n}", "line 2 column 8", "invalid literal"},
      {"\"\xff\"", "line 1 column 2", "ill-formed UTF-8"},
      {R"("\ud800")", "line 1 column 8", "surrogate"},
      {"/* note */ 1", "line 1 column 1", "invalid literal"},
      {"\"a\x01\"", "line 1 column 3", "control character"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_page_json(c.text);
    ASSERT_FALSE(parsed) << c.text;
    const std::string& message = parsed.error().message;
    EXPECT_TRUE(message.ends_with(" at " + c.position)) << c.text << ": " << message;
    EXPECT_NE(message.find(c.detail), std::string::npos) << c.text << ": " << message;
    // The library's own message has a prefix with its exception name and a clause quoting the
    // bytes last read; both must be gone.
    EXPECT_EQ(message.find("last read"), std::string::npos) << message;
    EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
  }
  auto overflow = parse_page_json("1e400");
  ASSERT_FALSE(overflow);
  // A number beyond the range of a double fails in its own way: the message quotes the number and
  // has no position.
  EXPECT_EQ(overflow.error().message, "number overflow parsing '1e400'");
}

// The library's own texts, whole: the first fault in the text is the one named (a syntax error
// before the bracket that nests too deep included), the clause naming what was expected stays
// when the refused bytes are left out, and a NUL byte is no end of the text.
TEST(PageJson, FailuresAreTheLibrarysTextsForTheFirstFault) {
  // Nothing may follow the complete value `1`, so the fault is at column 2, before the nesting
  // gets too deep.
  const std::string deep_after_number = "1" + std::string(129, '[');
  const std::string deep_after_bad_member = "[{\"a\" 1}," + std::string(200, '[');
  // Texts holding a NUL byte are given an explicit length, because a bare literal would be cut at
  // that byte.
  const std::pair<std::string, std::string> cases[] = {
      {deep_after_number, "syntax error while parsing value - unexpected '['; expected end of input at line 1 column 2"},
      {deep_after_bad_member, "syntax error while parsing object separator - unexpected number literal; expected ':' at line 1 column 7"},
      {std::string(129, '[') + "x", "recursion limit exceeded at line 1 column 129"},
      {"{\"a\x01\":1}",
       "syntax error while parsing object key - invalid string: control character U+0001 (SOH) must be escaped to "
       "\\u0001; expected string literal at line 1 column 4"},
      {"[1\x02]", "syntax error while parsing array - invalid literal; expected ']' at line 1 column 3"},
      {"{\"a\":tru}", "syntax error while parsing value - invalid literal at line 1 column 9"},
      {"\"\xff\"", "syntax error while parsing value - invalid string: ill-formed UTF-8 byte at line 1 column 2"},
      {std::string("{\"path\":\"abc\"}\0{\"path\":\"zzz\"} junk", 33),
       "syntax error while parsing value - invalid literal; expected end of input at line 1 column 15"},
      {std::string("1 \0", 3), "syntax error while parsing value - invalid literal; expected end of input at line 1 column 3"},
      {std::string("[1,\0]", 5), "syntax error while parsing value - invalid literal at line 1 column 4"},
      {std::string("[\"a\0\"]", 6),
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must be escaped to "
       "\\u0000 at line 1 column 4"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    // Both entries must refuse with identical text, whichever of them finds the fault.
    for (const auto& parsed : {parse_page_json(text), parse_page_json_with_library(text)}) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message, expected);
    }
  }
}

TEST(PageJson, TextPositionCountsLinesAndBytes) {
  const std::tuple<std::string_view, std::size_t, std::string_view> cases[] = {
      {"abc", 0, "line 1 column 1"},   {"abc", 2, "line 1 column 3"},
      {"ab", 2, "line 1 column 3"},    {"a\nbc", 3, "line 2 column 2"},
      {"a\n", 2, "line 2 column 1"},   {"a\n\nb", 3, "line 3 column 1"},
      {"\xC3\xA9x", 2, "line 1 column 3"},
  };
  // Offsets start at 0 and columns at 1. In the last row `x` follows one two-byte character and is
  // at column 3, not 2, because bytes are counted.
  for (const auto& [text, offset, expected] : cases) EXPECT_EQ(text_position(text, offset), expected);
}

}  // namespace
}  // namespace orlith
