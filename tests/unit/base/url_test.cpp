/*
 * Holds `Url::parse` to two measures: the shared Web Platform Tests cases and hand-written tables
 * of exact answers. Each case from the data file first passes a plain text scan that never calls
 * the parser, so what is left out does not depend on the code under test. The remaining cases are
 * parsed against their base, if any, and compared part by part, and the differences end up in one
 * failure message. The later tests cover resolving, absent against empty parts, refusals and very
 * long input.
 */
#include "base/url.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace orlith {
namespace {

// ---- Web Platform Tests data ------------------------------------------------------------------

std::string printable(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // Where char is signed, a byte such as 0xC3 is negative, and shifting it would give an index
    // outside kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      out.push_back(ch);
    } else {
      // The high half of the byte goes first, then the low half, so 0xC3 becomes `\xC3`. A
      // backslash in the input is copied as it is, which makes the result fit for messages but not
      // for reading back.
      out.append("\\x").push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// Compares exactly, so the scheme must already be in lower case; `special_host_text` folds it
// first.
bool is_special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// The host text of `text` when it is an absolute URL of a special scheme (or a scheme-relative
// one against a special base), found the plain way: after the scheme and its slashes, up to the
// path, without the userinfo.
std::optional<std::string> special_host_text(std::string_view text, bool base_special) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  std::string_view rest;
  const std::size_t colon = text.find(':');
  const std::size_t first_slash = text.find_first_of("/\\");
  // A colon counts as the end of a scheme only when it comes before any slash, so "/a:b" has none.
  // Without a slash, `first_slash` is npos, the largest value, and "https:d" still passes.
  if (colon != std::string_view::npos && colon < first_slash) {
    std::string scheme;
    for (char c : text.substr(0, colon)) {
      scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    // Hosts of other schemes are never reported, so a case with such a scheme is not left out
    // because of its own host.
    if (!is_special_scheme(scheme)) return std::nullopt;
    rest = text.substr(colon + 1);
  } else if (base_special && text.size() >= 2 && (text[0] == '/' || text[0] == '\\') &&
             (text[1] == '/' || text[1] == '\\')) {
    // Both slashes are still in `rest` here; the loop below strips them, as it does after a
    // scheme.
    rest = text;
  } else {
    // A relative input such as "d" or "/d" names no host of its own. Its host comes from the base,
    // which `out_of_scope_reason` looks at separately.
    return std::nullopt;
  }
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // When none of these characters occurs, the search gives npos and the whole rest is the
  // authority.
  std::string_view authority = rest.substr(0, rest.find_first_of("/\\?#"));
  // The last @ ends the userinfo, so "a@b@h" leaves "h". A port stays attached, which does no harm
  // to a search for non-ASCII characters.
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  return std::string(authority);
}

bool has_non_ascii(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
    // A first hex digit of 8 or more means a byte of 0x80 or more: "%C3" counts, "%25" does not.
    if (s[i] == '%' && i + 1 < s.size() && std::string_view("89abcdefABCDEF").find(s[i + 1]) !=
                                               std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The one group left out on purpose: a special-scheme host written with non-ASCII characters
// (raw or percent-encoded) goes through the Unicode IDNA mapping in browsers, which needs
// tables the shell does not carry. The shell rejects such hosts instead.
std::optional<std::string> out_of_scope_reason(const Json& test) {
  const bool has_base = test["base"].is_string();
  const std::string input = test["input"].get<std::string>();
  std::optional<std::string> base_host;
  bool base_special = false;
  if (has_base) {
    const std::string base = test["base"].get<std::string>();
    // The base is read with false because nothing stands behind it to resolve against.
    base_host = special_host_text(base, false);
    // A host text is returned only for special schemes when the flag is false, so having one
    // doubles as the test for a special base.
    base_special = base_host.has_value();
    // This holds even for a relative input, since a base with such a host would be refused before
    // the input is looked at.
    if (base_host && has_non_ascii(*base_host)) return "non-ASCII host";
  }
  std::optional<std::string> host = special_host_text(input, base_special);
  if (host && has_non_ascii(*host)) return "non-ASCII host";
  return std::nullopt;
}

// The keys are the field names of the data file, so `check_case` can look up each expected value
// directly.
std::map<std::string, std::string> components(const Url& url) {
  const std::string port = url.port() ? std::to_string(*url.port()) : "";
  // The parts are put in the form the data uses: the colon is added to the scheme, and "host"
  // carries ":8443" only when the URL has a port. An empty query or fragment becomes "", the same
  // as an absent one, so this map cannot tell them apart.
  return {
      {"href", url.href()},
      {"protocol", url.scheme() + ":"},
      {"username", url.username()},
      {"password", url.password()},
      {"host", port.empty() ? url.host() : url.host() + ":" + port},
      {"hostname", url.host()},
      {"port", port},
      {"pathname", url.path()},
      {"search", url.query() && !url.query()->empty() ? "?" + *url.query() : ""},
      {"hash", url.fragment() && !url.fragment()->empty() ? "#" + *url.fragment() : ""},
      {"origin", url.origin()},
  };
}

// Empty when the parser agrees with the case, else what differed.
std::string check_case(const Json& test) {
  const std::string input = test["input"].get<std::string>();
  std::optional<Url> base;
  if (test["base"].is_string()) {
    Result<Url> parsed_base = Url::parse(test["base"].get<std::string>());
    // Comes before the failure flag is read, so a base that does not parse is reported even for a
    // case that expects failure.
    if (!parsed_base) return "base does not parse: " + parsed_base.error().message;
    base = *parsed_base;
  }
  Result<Url> url = Url::parse(input, base ? &*base : nullptr);
  // Most of the comparison is skipped for these: the only wrong outcome is a successful parse, and
  // the error text is not checked.
  if (test.value("failure", false)) {
    return url ? "parsed as " + printable(url->href()) + ", expected failure" : "";
  }
  if (!url) return "failed (" + url.error().message + "), expected " + test["href"].get<std::string>();
  std::string diff;
  for (const auto& [key, got] : components(*url)) {
    // A part that the case does not state is not compared.
    if (!test.contains(key)) continue;
    const std::string want = test[key].get<std::string>();
    if (got != want) diff += key + " '" + printable(got) + "' != '" + printable(want) + "'; ";
  }
  return diff;
}

TEST(UrlWebPlatformTests, EveryInScopeCaseMatches) {
  // The macro has to expand to a string literal, because it is joined to the path by placing the
  // two side by side.
  std::ifstream file(ORLITH_SHARED_DIR "/testdata/wpt/urltestdata.json");
  ASSERT_TRUE(file) << "cannot open urltestdata.json";
  const Json cases = Json::parse(file);

  int in_scope = 0;
  int passed = 0;
  // Counts the cases left out for each reason, so the summary line shows how much was not checked.
  std::map<std::string, int> left_out;
  std::string failures;
  for (const Json& test : cases) {
    if (test.is_string()) continue;  // comment
    if (std::optional<std::string> reason = out_of_scope_reason(test)) {
      ++left_out[*reason];
      continue;
    }
    ++in_scope;
    const std::string diff = check_case(test);
    if (diff.empty()) {
      ++passed;
    } else {
      // Failures are gathered instead of raised one at a time, so a single run lists every case
      // that differs, with its input and base.
      failures += "\n  " + printable(test["input"].get<std::string>()) + " (base " +
                  (test["base"].is_string() ? printable(test["base"].get<std::string>()) : "none") +
                  "): " + diff;
    }
  }
  int left_out_total = 0;
  std::string reasons;
  for (const auto& [reason, count] : left_out) {
    left_out_total += count;
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
  }
  std::cout << "url cases: " << in_scope << " in scope, " << passed << " passed, "
            << left_out_total << " left out (" << reasons << ")\n";
  // Without this, an empty data file, or a scan that left every case out, would pass.
  EXPECT_GT(in_scope, 0);
  if (!failures.empty()) ADD_FAILURE() << "in-scope cases that differ:" << failures;
}

// ---- What the shell relies on -----------------------------------------------------------------

struct Expected {
  const char* input;
  const char* href;
  const char* host;
  // Empty when no port is written or when it is the default of the scheme: port 443 vanishes under
  // https but stays 443 under http.
  std::optional<std::uint16_t> port;
  const char* path;
  // The text "null" for the schemes that have no origin of their own, such as data and file. A
  // blob URL takes the origin of the URL inside it.
  const char* origin;
};

class UrlShellCases : public ::testing::TestWithParam<Expected> {};

TEST_P(UrlShellCases, ParsesToExpectedParts) {
  const Expected& e = GetParam();
  Result<Url> url = Url::parse(e.input);
  // Must stop the test here, since the lines below dereference the result.
  ASSERT_TRUE(url) << e.input << ": " << url.error().message;
  EXPECT_EQ(url->href(), e.href);
  EXPECT_EQ(url->host(), e.host);
  EXPECT_EQ(url->port(), e.port);
  EXPECT_EQ(url->path(), e.path);
  EXPECT_EQ(url->origin(), e.origin);
  // Whatever the shell prints or stores must read back as the same URL.
  Result<Url> again = Url::parse(url->href());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->href(), url->href());
}

// Some rows show a rewrite: port 0443 loses its zero and is then dropped as the https default. In
// 0x7f.1 the hex part is 127 and the last part fills the three remaining bytes, giving 127.0.0.1.
// Braces in a path are encoded, while the bar stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Url, UrlShellCases,
    ::testing::Values(
        Expected{"https://app.orlith.cloud/login", "https://app.orlith.cloud/login",
                 "app.orlith.cloud", std::nullopt, "/login", "https://app.orlith.cloud"},
        Expected{"https://h:443/", "https://h/", "h", std::nullopt, "/", "https://h"},
        Expected{"https://h:8443/", "https://h:8443/", "h", 8443, "/", "https://h:8443"},
        Expected{"http://h:443/", "http://h:443/", "h", 443, "/", "http://h:443"},
        Expected{"HTTPS://App.Orlith.CLOUD:0443/a/./b/../c", "https://app.orlith.cloud/a/c",
                 "app.orlith.cloud", std::nullopt, "/a/c", "https://app.orlith.cloud"},
        Expected{"http://ipc.localhost/a|b{c}", "http://ipc.localhost/a|b%7Bc%7D", "ipc.localhost",
                 std::nullopt, "/a|b%7Bc%7D", "http://ipc.localhost"},
        Expected{"http://[::1]:8080/", "http://[::1]:8080/", "[::1]", 8080, "/",
                 "http://[::1]:8080"},
        Expected{"http://0x7f.1/", "http://127.0.0.1/", "127.0.0.1", std::nullopt, "/",
                 "http://127.0.0.1"},
        Expected{"about:blank", "about:blank", "", std::nullopt, "blank", "null"},
        Expected{"data:text/plain,x", "data:text/plain,x", "", std::nullopt, "text/plain,x",
                 "null"},
        Expected{"file:///C:/Users/a.txt", "file:///C:/Users/a.txt", "", std::nullopt,
                 "/C:/Users/a.txt", "null"},
        Expected{"blob:https://app.orlith.cloud/5d1c", "blob:https://app.orlith.cloud/5d1c", "",
                 std::nullopt, "https://app.orlith.cloud/5d1c", "https://app.orlith.cloud"},
        Expected{"custom://localhost/index.html", "custom://localhost/index.html", "localhost",
                 std::nullopt, "/index.html", "null"}));

TEST(Url, OpaquePathsHaveNoHost) {
  // No slash follows the colon in these, so the rest is one opaque text. The @ in the mailto
  // address therefore does not split off a userinfo.
  for (const char* input : {"about:blank", "data:text/plain,x", "mailto:a@b.example"}) {
    Result<Url> url = Url::parse(input);
    ASSERT_TRUE(url) << input;
    EXPECT_TRUE(url->has_opaque_path()) << input;
    EXPECT_FALSE(url->has_host()) << input;
  }
  Result<Url> file = Url::parse("file:///x");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->has_host());  // present but empty, unlike data:
  EXPECT_EQ(file->host(), "");
}

TEST(Url, QueryAndFragmentTellAbsentFromEmpty) {
  Result<Url> none = Url::parse("https://h/p");
  Result<Url> empty = Url::parse("https://h/p?#");
  ASSERT_TRUE(none && empty);
  EXPECT_EQ(none->query(), std::nullopt);
  EXPECT_EQ(none->fragment(), std::nullopt);
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");
  // Equality must see the difference too, although neither URL has any text in its query or
  // fragment.
  EXPECT_NE(*none, *empty);
}

TEST(Url, ResolvesAgainstABase) {
  Result<Url> base = Url::parse("https://app.orlith.cloud/a/b/c?q#f");
  ASSERT_TRUE(base);
  // Extra "../" steps stop at the root. An empty input keeps the query of the base but drops its
  // fragment. "https:d" shares the scheme of the base and so resolves as a relative path, while
  // "http:d" has another scheme and takes d as its host.
  const std::pair<const char*, const char*> cases[] = {
      {"d", "https://app.orlith.cloud/a/b/d"},
      {"../d", "https://app.orlith.cloud/a/d"},
      {"../../../../d", "https://app.orlith.cloud/d"},
      {"/d", "https://app.orlith.cloud/d"},
      {"?z", "https://app.orlith.cloud/a/b/c?z"},
      {"#z", "https://app.orlith.cloud/a/b/c?q#z"},
      {"", "https://app.orlith.cloud/a/b/c?q"},
      {"//other.example/x", "https://other.example/x"},
      {"\\\\other.example\\x", "https://other.example/x"},
      {"https:d", "https://app.orlith.cloud/a/b/d"},
      {"http:d", "http://d/"},
      {"wss://app.orlith.cloud:443/s", "wss://app.orlith.cloud/s"},
  };
  for (const auto& [input, href] : cases) {
    Result<Url> url = Url::parse(input, &*base);
    ASSERT_TRUE(url) << input << ": " << url.error().message;
    EXPECT_EQ(url->href(), href) << input;
  }
}

TEST(Url, OpaquePathBaseOnlyTakesFragments) {
  Result<Url> blank = Url::parse("about:blank");
  ASSERT_TRUE(blank);
  // An opaque path has no segments to resolve against, so both relative forms fail; a fragment can
  // simply be attached.
  EXPECT_FALSE(Url::parse("x", &*blank));
  EXPECT_FALSE(Url::parse("/x", &*blank));
  Result<Url> fragment = Url::parse("#top", &*blank);
  ASSERT_TRUE(fragment);
  EXPECT_EQ(fragment->href(), "about:blank#top");
}

TEST(Url, RejectsMalformedInput) {
  // Several entries sit just past a limit: port 65536, nine pieces in an IPv6 address, 256 in an
  // IPv4 part, and 0x100000000, which is 2^32. "a%25b" decodes to a host with a percent sign, and
  // "example.0x" ends in a number, so it is read as an IPv4 address and fails. The two ü hosts pin
  // the refusal of what the data test leaves out.
  for (const char* input : {
           "", "app.orlith.cloud", "https://", "https://:443/", "https://user@/",
           "https://h:65536/", "https://h:99999999999999999999/", "https://h:8x/",
           "http://[::1", "http://[1:2:3:4:5:6:7:8:9]/", "http://[::1::]/", "http://a b/",
           "http://a<b/", "http://a%25b/", "http://1.2.3.256/", "http://1.2.3.4.5/",
           "http://0x100000000/", "http://example.0x/", "https://\xC3\xBC.example/",
           "https://%C3%BC.example/", "sc://a b/"}) {
    Result<Url> url = Url::parse(input);
    EXPECT_FALSE(url) << printable(input) << " parsed as " << (url ? url->href() : "");
  }
}

// Hostile shapes must still give the exact answer, with no deep recursion or blow-up.
TEST(Url, HostileShapesStayExact) {
  std::string dots = "https://h/";
  // There is no segment to remove, so each of the 100000 steps has to leave the path at the root.
  for (int i = 0; i < 100000; ++i) dots += "../";
  Result<Url> up = Url::parse(dots + "x");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->href(), "https://h/x");

  std::string ats = "https://";
  for (int i = 0; i < 10000; ++i) ats += "a@";
  Result<Url> userinfo = Url::parse(ats + "h/");
  ASSERT_TRUE(userinfo);
  EXPECT_EQ(userinfo->host(), "h");
  // Only the last @ is a separator; the 9999 before it are encoded. That gives 9999 * 4 + 1 =
  // 39997 characters.
  EXPECT_EQ(userinfo->username().size(), 10000 * 4 - 3);  // "a%40" repeated, last "a"

  // Leading zeros add nothing to the value, so the range check must go by the number and not by
  // how many digits there are.
  Result<Url> zeros = Url::parse("https://h:" + std::string(100000, '0') + "8443/");
  ASSERT_TRUE(zeros);
  EXPECT_EQ(zeros->port(), 8443);
}

}  // namespace
}  // namespace orlith
