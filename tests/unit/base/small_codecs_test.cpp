// Z85, base64, SemVer and the Unicode letter test: small codecs with exact published rules.
#include <gtest/gtest.h>

#include "base/base64.hpp"
#include "base/semver.hpp"
#include "base/unicode.hpp"
#include "base/z85.hpp"

namespace orlith {
namespace {

TEST(Z85, EncodesTheRfcVectorAndRoundTrips) {
  const std::vector<std::uint8_t> bytes{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes).value(), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld").value(), bytes);
  // These two groups are the ends of the 32-bit range that five base-85 digits have to carry.
  const std::vector<std::uint8_t> extremes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(z85_decode(z85_encode(extremes).value()).value(), extremes);
}

// Four bytes make five characters, so encoding needs a multiple of four bytes and decoding a
// multiple of five characters. The text that ends in a quote has the right length and fails on
// that character alone.
TEST(Z85, RejectsBadLengthsAndCharacters) {
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}).has_value());
  EXPECT_FALSE(z85_decode("Hell").has_value());
  EXPECT_FALSE(z85_decode("Hell\"").has_value());
  // '%' is digit 82, so the first two digits alone give 82 * 85^4 + 82 * 85^3 = 4330809500, past
  // 4294967295.
  EXPECT_FALSE(z85_decode("%%%%%").has_value());  // above 2^32 - 1
}

TEST(Base64, RoundTripsEveryTailLength) {
  // Lengths 0 to 6 meet each remainder modulo 3 at least twice. The last text states its length
  // because it starts with a zero byte, where a C string would end.
  for (const std::string& text : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff", 2)})
    EXPECT_EQ(base64_decode(base64_encode(text)).value(), text);
  // Fixed texts pin the alphabet and the padding, which a round trip cannot do: 16 bits fill three
  // digits and one '=', 8 bits fill two digits and two.
  EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("f"), "Zg==");
}

TEST(Base64, RejectsMalformedText) {
  // In order: padding left out, five characters, padding inside a group, padding before the last
  // group, a foreign character, nothing but padding.
  for (const char* bad : {"Zm9", "Zm9v=", "Z=9v", "Zm==Zm9v", "Zm9v!A==", "===="})
    EXPECT_FALSE(base64_decode(bad).has_value()) << bad;
}

TEST(Utf8, ValidatesWholeTextsOnEitherSideOfAWordBoundary) {
  const std::string ascii = "0123456789abcdef";  // two words of plain bytes
  struct Case {
    std::string text;
    bool valid;
  };
  // After "1234567" the lead byte sits at offset 7 and its continuation bytes at 8 to 10, in the
  // next word.
  const Case cases[] = {
      {"", true},
      {ascii, true},
      {ascii + "\xC3\xA9" + ascii, true},
      {"1234567\xF0\x9F\x98\x80" + ascii, true},  // a code point across two words
      {ascii + "\xE2\x82\xAC", true},
      {ascii + "\xC3", false},                   // cut short at the end
      {ascii + "\x80" + ascii, false},           // a continuation byte alone
      {ascii + "\xC0\xAF" + ascii, false},       // overlong
      {ascii + "\xED\xA0\x80" + ascii, false},   // a surrogate
      {ascii + "\xF4\x90\x80\x80", false},      // past U+10FFFF
      {ascii + "\xC3\xA9" + ascii + "\xFF", false},  // broken after a valid one
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(SemVer, ParsesAndPrintsCanonically) {
  struct Case {
    const char* text;
    std::uint64_t major, minor, patch;
    std::vector<std::string> pre, build;
  };
  // Identifiers are kept as text. Only the first hyphen starts the pre-release, so "rc-1" stays
  // whole, and build "001" keeps the zeros that "1.0.0-01" is refused for.
  const Case cases[] = {
      {"1.0.0", 1, 0, 0, {}, {}},
      {"0.10.200", 0, 10, 200, {}, {}},
      {"1.2.3-alpha.1", 1, 2, 3, {"alpha", "1"}, {}},
      {"1.2.3+build.5", 1, 2, 3, {}, {"build", "5"}},
      {"1.2.3-rc-1+001", 1, 2, 3, {"rc-1"}, {"001"}},
  };
  for (const auto& c : cases) {
    auto v = SemVer::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->major, c.major);
    EXPECT_EQ(v->minor, c.minor);
    EXPECT_EQ(v->patch, c.patch);
    EXPECT_EQ(v->pre_release, c.pre);
    EXPECT_EQ(v->build, c.build);
    EXPECT_EQ(v->to_string(), c.text);
  }
}

TEST(SemVer, RejectsWhatTheGrammarForbids) {
  // The last text has the right shape, but its major number is above 2^64 - 1.
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.01.0", "1.0.0-", "1.0.0-01",
                          "1.0.0+", "1.0.0-a..b", "v1.0.0", "1.0.0 ", "1.0.x", "-1.0.0",
                          "99999999999999999999.0.0"})
    EXPECT_FALSE(SemVer::parse(bad).has_value()) << bad;
}

TEST(SemVer, OrdersByPrecedence) {
  // Numbers rank below words (alpha.1 before alpha.beta) and compare by value (beta.2 before
  // beta.11).
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                             "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1",
                             "1.1.0", "2.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i)
    EXPECT_LT(compare_precedence(SemVer::parse(ascending[i]).value(), SemVer::parse(ascending[i + 1]).value()), 0)
        << ascending[i] << " < " << ascending[i + 1];
  EXPECT_EQ(compare_precedence(SemVer::parse("1.0.0+a").value(), SemVer::parse("1.0.0+b").value()), 0);
}

TEST(Unicode, LettersAndDigitsOfAnyScriptWithTheGivenExtras) {
  EXPECT_TRUE(is_alphanumeric_or("main", "-/:_"));
  EXPECT_TRUE(is_alphanumeric_or("fen\xC3\xAAtre/\xE7\xAA\x97\xE5\x8F\xA3_2", "-/:_"));  // fenêtre/窗口_2
  EXPECT_TRUE(is_alphanumeric_or("\xD9\xA3", ""));                               // Arabic-Indic three
  EXPECT_TRUE(is_alphanumeric_or("", ""));
  // U+2028 is no letter, and broken UTF-8 is refused rather than skipped.
  for (const char* bad : {"a b", "a.b", "a\xE2\x80\xA8", "\xC3", "\xED\xA0\x80", "a\"b", "a<b"})
    EXPECT_FALSE(is_alphanumeric_or(bad, "-/:_")) << bad;
}

}  // namespace
}  // namespace orlith
