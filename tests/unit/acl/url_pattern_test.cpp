#include "base/url_pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "base/json.hpp"
#include "base/url.hpp"

namespace orlith {
namespace {

bool accepts(const UrlPattern& pattern, const std::string& input) {
  auto url = Url::parse(input);
  if (!url) return false;
  return pattern.test(*url).value_or(false);
}

struct MatchCase {
  std::string pattern;
  std::string url;
  bool matches;
};

class UrlPatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(UrlPatternMatch, TestsEveryComponent) {
  const MatchCase& c = GetParam();
  auto pattern = UrlPattern::compile(c.pattern);
  ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error().message;
  ASSERT_TRUE(Url::parse(c.url)) << c.url;
  EXPECT_EQ(accepts(*pattern, c.url), c.matches) << c.pattern << " against " << c.url;
}

// The forms a remote grant uses to name a site and the paths on it.
INSTANTIATE_TEST_SUITE_P(
    Grants, UrlPatternMatch,
    ::testing::Values(
        // One site: scheme, host and port must agree; the rest is open when left out.
        MatchCase{"https://app.example.com/*", "https://app.example.com/", true},
        MatchCase{"https://app.example.com/*", "https://app.example.com/a/b?q=1#h", true},
        MatchCase{"https://app.example.com/*", "http://app.example.com/", false},
        MatchCase{"https://app.example.com/*", "https://app.example.com:8443/", false},
        MatchCase{"https://app.example.com/*", "https://other.example.com/", false},
        MatchCase{"https://app.example.com/*", "https://app.example.com.evil.test/", false},
        MatchCase{"https://app.example.com/*", "https://user@app.example.com/", true},
        MatchCase{"https://app.example.com", "https://app.example.com/any/path?x", true},
        MatchCase{"https://app.example.com:443/x", "https://app.example.com/x", true},
        MatchCase{"https://app.example.com:8443/x", "https://app.example.com:8443/x", true},
        MatchCase{"https://APP.Example.com/x", "https://app.example.com/x", true},
        MatchCase{"HTTPS://app.example.com/x", "https://app.example.com/x", true},
        // Subdomains.
        MatchCase{"https://*.example.com/*", "https://a.example.com/", true},
        MatchCase{"https://*.example.com/*", "https://a.b.example.com/", true},
        MatchCase{"https://*.example.com/*", "https://example.com/", false},
        MatchCase{"https://*.example.com/*", "https://badexample.com/", false},
        MatchCase{"https://{*.}?example.com/*", "https://example.com/", true},
        MatchCase{"https://{*.}?example.com/*", "https://www.example.com/", true},
        MatchCase{"https://:tenant.example.com/*", "https://acme.example.com/", true},
        MatchCase{"https://:tenant.example.com/*", "https://a.b.example.com/", false},
        MatchCase{"http{s}?://example.com/", "http://example.com/", true},
        MatchCase{"http{s}?://example.com/", "https://example.com/", true},
        MatchCase{"http{s}?://example.com/", "ftp://example.com/", false},
        MatchCase{"*://example.com/", "wss://example.com/", true},
        // Paths: a wildcard below a folder, one segment, optional and repeated segments.
        MatchCase{"https://example.com/app/*", "https://example.com/app/x/y", true},
        MatchCase{"https://example.com/app/*", "https://example.com/app/", true},
        MatchCase{"https://example.com/app/*", "https://example.com/app", false},
        MatchCase{"https://example.com/app/*", "https://example.com/apple", false},
        MatchCase{"https://example.com/app/:page", "https://example.com/app/x", true},
        MatchCase{"https://example.com/app/:page", "https://example.com/app/x/y", false},
        MatchCase{"https://example.com/app/:page", "https://example.com/app/", false},
        MatchCase{"https://example.com/app/:page?", "https://example.com/app", true},
        MatchCase{"https://example.com/app/:page?", "https://example.com/app/x", true},
        MatchCase{"https://example.com/app/:page?", "https://example.com/app/x/y", false},
        MatchCase{"https://example.com/app/:page+", "https://example.com/app/x/y", true},
        MatchCase{"https://example.com/app/:page+", "https://example.com/app", false},
        MatchCase{"https://example.com/app/:page*", "https://example.com/app", true},
        MatchCase{"https://example.com/app/:page*", "https://example.com/app/x/y", true},
        MatchCase{"https://example.com/:id.json", "https://example.com/7.json", true},
        MatchCase{"https://example.com/a b", "https://example.com/a%20b", true},
        MatchCase{"https://example.com/a/../b", "https://example.com/b", false},
        // Query and fragment: a named one must be exact, and naming the fragment empties
        // the query.
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=1", true},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x?q=2", false},
        MatchCase{"https://example.com/x?q=1", "https://example.com/x", false},
        MatchCase{"https://example.com/x#top", "https://example.com/x#top", true},
        MatchCase{"https://example.com/x#top", "https://example.com/x?a#top", false},
        // Literal text after an escape.
        MatchCase{"https://example.com/\\*", "https://example.com/*", true},
        MatchCase{"https://example.com/\\*", "https://example.com/x", false}));

TEST(UrlPatternCompile, RefusesWhatItDoesNotSupportOrCannotRead) {
  const std::string cases[] = {
      "/app/*",                         // no scheme
      "app.example.com/*",              // no scheme either
      "https://example.com/(a|b)",      // regular-expression group
      "https://(www.)?example.com/",    // regular-expression group in the host
      "https://exa mple.com/",          // not a host
      "https://example.com:99999/",     // port out of range
      "https://example.com:8x/",        // port not a number
      "https://ex\xC3\xA4mple.com/",    // not ASCII
      "https://example.com/\tx",        // control character
      "https://example.com/{a",         // unclosed group
      "https://example.com/a}",         // stray close
      "https://example.com/:a/:a",      // the same group name twice
      "https://[::1]/",                 // ':' needs an escape inside a host
      "https://example.com/\\",         // unfinished escape
      "1https://example.com/",          // not a scheme
      "https://example.com/" + std::string(UrlPattern::kMaxPatternLength, 'a'),
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(UrlPattern::compile(text)) << text;
  }
}

TEST(UrlPatternTest, RefusesToTestAnOverlongUrl) {
  auto pattern = UrlPattern::compile("https://example.com/*");
  ASSERT_TRUE(pattern);
  auto url = Url::parse("https://example.com/" + std::string(UrlPattern::kMaxUrlLength, 'a'));
  ASSERT_TRUE(url);
  EXPECT_FALSE(pattern->test(*url));
}

// The data holds lone UTF-16 surrogates in "\u" escapes, which no UTF-8 JSON reader accepts;
// they only occur in non-ASCII cases, which are left out anyway, so they become U+FFFD.
std::string without_lone_surrogates(const std::string& text) {
  const auto unit = [&](std::size_t at) -> int {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    return std::stoi(text.substr(at + 2, 4), nullptr, 16);
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const int value = text[i + 1] == 'u' ? unit(i) : -1;
    if (value >= 0xD800 && value <= 0xDBFF) {
      const int low = unit(i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out += text.substr(i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
    } else if (value >= 0xDC00 && value <= 0xDFFF) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out += text.substr(i, 2);
      ++i;
    }
  }
  return out;
}

// Where this matcher is stricter on purpose: the standard drops host text after a "/" that a
// group hides from the splitting ("example{.com/}foo" is the host "example.com"); a grant
// that says more than it means is refused instead.
const std::string kRefusedOnPurpose[] = {"https://{sub.}?example{.com/}foo"};

// The Web Platform Tests' URL-pattern cases that the supported form can express: one
// constructor string without a base URL or options, tested with absolute URL strings. Left
// out on purpose: the dictionary form, base URLs, options, regular-expression groups, and
// non-ASCII text (the URL parser has no internationalised host names); expected groups and
// component strings are not compared, only compile errors and match results.
TEST(UrlPatternTest, AgreesWithWebPlatformTestsOnConstructorStrings) {
  std::ifstream file(std::string(ORLITH_SHARED_DIR) + "/testdata/wpt/urlpatterntestdata.json");
  ASSERT_TRUE(file) << "missing URL-pattern test data";
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const Json cases = Json::parse(without_lone_surrogates(text));
  bool any_checked = false;
  for (const Json& entry : cases) {
    const Json& args = entry.at("pattern");
    if (args.size() != 1 || !args[0].is_string()) continue;
    const std::string source = args[0].get<std::string>();
    const bool ascii = std::all_of(source.begin(), source.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii || source.find('(') != std::string::npos) continue;
    const Json inputs = entry.value("inputs", Json::array());
    if (!std::all_of(inputs.begin(), inputs.end(), [](const Json& i) { return i.is_string(); }) ||
        inputs.size() > 1) {
      continue;
    }
    SCOPED_TRACE(source);
    any_checked = true;
    auto pattern = UrlPattern::compile(source);
    if (std::find(std::begin(kRefusedOnPurpose), std::end(kRefusedOnPurpose), source) !=
        std::end(kRefusedOnPurpose)) {
      EXPECT_FALSE(pattern);
      continue;
    }
    if (entry.value("expected_obj", Json()) == "error") {
      EXPECT_FALSE(pattern);
      continue;
    }
    ASSERT_TRUE(pattern) << pattern.error().message;
    if (inputs.empty()) continue;
    const bool expected = entry.value("expected_match", Json()).is_object();
    EXPECT_EQ(accepts(*pattern, inputs[0].get<std::string>()), expected)
        << inputs[0].get<std::string>();
  }
  EXPECT_TRUE(any_checked);
}

}  // namespace
}  // namespace orlith
