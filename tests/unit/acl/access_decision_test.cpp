/*
 * Checks which stored grants decide_access returns for a command key, a window label, a web-view
 * label and a page origin. The first test is driven by a table: each case gets an authority of its
 * own, with its entries filed under one key, and names the grants it expects as indexes into its
 * allow list. The second test keeps one grant fixed and varies only the key.
 */
#include "acl/access_authority.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace orlith {
namespace {

constexpr std::string_view kKey = "plugin:fs|read";

// The compile result is dereferenced unchecked, here and in grant(), so the patterns written in
// the cases have to be valid ones.
GrantContext remote_grant(const std::string& pattern) {
  return RemoteGrant{std::make_shared<const UrlPattern>(*UrlPattern::compile(pattern))};
}

// Windows and web views are separate pattern lists, and both may be empty. An allow entry with
// neither covers no page, while a deny entry needs neither to take effect.
ResolvedEntry grant(GrantContext context, std::vector<std::string> windows,
                    std::vector<std::string> webviews = {}) {
  ResolvedEntry entry{std::move(context), {}, {}, std::nullopt};
  for (const auto& w : windows) entry.window_patterns.push_back(*GlobPattern::compile(w));
  for (const auto& w : webviews) entry.webview_patterns.push_back(*GlobPattern::compile(w));
  return entry;
}

PageOrigin local() { return LocalPage{}; }
PageOrigin remote(const std::string& url) { return RemotePage{*Url::parse(url)}; }

struct DecisionCase {
  std::string name;
  std::vector<ResolvedEntry> allow;
  std::vector<ResolvedEntry> deny;
  std::string window;
  std::string webview;
  PageOrigin origin;
  // Refusal is nullopt, not an empty list, so a case that expects a refusal cannot be met by a
  // decision that holds no entries.
  std::optional<std::vector<std::size_t>> expected;  // indexes into `allow`, or refused
};

std::vector<DecisionCase> decision_cases() {
  const auto local_main = grant(LocalGrant{}, {"main"});
  const auto any_window_example = grant(remote_grant("https://*.example.test/*"), {"*"});
  using Indexes = std::vector<std::size_t>;
  // For an allow entry, a match on either label is enough: with windows {"main"} and web views
  // {"pane-*"}, the pair other/pane-1 passes by its web view, main/side by its window, and
  // other/side is refused. A deny entry is weighed by origin alone, so one written for window
  // "other" still refuses "main". The overlong URL puts kMaxUrlLength characters after its host,
  // which takes it past the limit, and a pattern test that fails must end in refusal.
  return {
      {"local grant, local page in its window", {local_main}, {}, "main", "main", local(),
       Indexes{0}},
      {"local grant, other window", {local_main}, {}, "other", "main", local(), std::nullopt},
      {"local grant, window differs in case", {local_main}, {}, "Main", "main", local(),
       std::nullopt},
      {"local grant, remote page", {local_main}, {}, "main", "main",
       remote("https://app.example.test/"), std::nullopt},
      {"a denial ignores the window", {local_main}, {grant(LocalGrant{}, {"other"})}, "main",
       "main", local(), std::nullopt},
      {"a remote denial does not bind local pages", {local_main},
       {grant(remote_grant("https://*/*"), {"main"})}, "main", "main", local(), Indexes{0}},
      {"a remote denial binds the pages it matches", {any_window_example},
       {grant(remote_grant("https://evil.example.test/*"), {})}, "main", "main",
       remote("https://evil.example.test/x"), std::nullopt},
      {"a remote denial spares the pages it does not match", {any_window_example},
       {grant(remote_grant("https://evil.example.test/*"), {})}, "main", "main",
       remote("https://good.example.test/x"), Indexes{0}},
      {"remote grant, page outside its pattern", {any_window_example}, {}, "main", "main",
       remote("https://example.org/"), std::nullopt},
      {"remote grant, local page", {any_window_example}, {}, "main", "main", local(),
       std::nullopt},
      {"remote grant whose test fails", {any_window_example}, {}, "main", "main",
       remote("https://a.example.test/" + std::string(UrlPattern::kMaxUrlLength, 'x')),
       std::nullopt},
      {"web-view pattern covers another window", {grant(LocalGrant{}, {"main"}, {"pane-*"})}, {},
       "other", "pane-1", local(), Indexes{0}},
      {"neither web-view nor window pattern", {grant(LocalGrant{}, {"main"}, {"pane-*"})}, {},
       "other", "side", local(), std::nullopt},
      {"window pattern when the web view does not match",
       {grant(LocalGrant{}, {"main"}, {"pane-*"})}, {}, "main", "side", local(), Indexes{0}},
      {"a grant without patterns covers nothing", {grant(LocalGrant{}, {})}, {}, "main", "main",
       local(), std::nullopt},
      {"only the matching entries, in stored order",
       {grant(LocalGrant{}, {"a"}), grant(LocalGrant{}, {"*"}), any_window_example}, {}, "b", "b",
       local(), Indexes{1}},
      {"every matching entry, in stored order",
       {grant(LocalGrant{}, {"a"}), grant(LocalGrant{}, {"*"}), any_window_example}, {}, "a", "a",
       local(), Indexes{0, 1}},
      {"a remote page gets the remote entries only",
       {grant(LocalGrant{}, {"a"}), grant(LocalGrant{}, {"*"}), any_window_example}, {}, "a", "a",
       remote("https://x.example.test/"), Indexes{2}},
  };
}

TEST(DecideAccess, FiltersByDenialOriginAndLabels) {
  for (const DecisionCase& c : decision_cases()) {
    SCOPED_TRACE(c.name);
    ResolvedTable table;
    table.allow_table.emplace(kKey, c.allow);
    // Cases without denials leave the key out of the deny table altogether instead of storing an
    // empty list.
    if (!c.deny.empty()) table.deny_table.emplace(kKey, c.deny);
    const AccessAuthority authority({}, std::move(table));

    const auto decision = authority.decide_access(kKey, c.window, c.webview, c.origin);
    // Has to be fatal: if only one side held a value, the code below would dereference an empty
    // optional.
    ASSERT_EQ(decision.has_value(), c.expected.has_value());
    if (!decision) continue;
    std::vector<ResolvedEntry> expected;
    // Built in index order, so the comparison checks the order of the entries too. For window "a"
    // with grants for "a", "*" and a remote pattern, a local page must get entries 0 and 1 in that
    // order.
    for (const std::size_t i : *c.expected) expected.push_back(c.allow[i]);
    EXPECT_EQ(*decision, expected);
    // A remote grant's compiled pattern travels shared, not copied.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const auto* handed = std::get_if<RemoteGrant>(&(*decision)[i].grant_context);
      if (handed) {
        // Compares the pointers, not the pattern text. Copying an entry copies its shared pointer,
        // so the addresses agree unless a pattern was compiled or cloned again on the way.
        EXPECT_EQ(handed->pattern, std::get<RemoteGrant>(expected[i].grant_context).pattern);
      }
    }
  }
}

TEST(DecideAccess, ComparesKeysByteForByte) {
  ResolvedTable table;
  table.allow_table.emplace(kKey, std::vector{grant(LocalGrant{}, {"main"})});
  const AccessAuthority authority({}, std::move(table));
  // Shows that the grant works for the exact key, so the refusals below can only come from the
  // changed key.
  EXPECT_TRUE(authority.decide_access(kKey, "main", "main", LocalPage{}));
  for (const std::string key : {"plugin:fs|Read", "PLUGIN:fs|read", "plugin:fs|read ",
                                "plugin:fs|read|x", "plugin:fs", "fs|read", ""}) {
    EXPECT_FALSE(authority.decide_access(key, "main", "main", LocalPage{})) << key;
  }
  // The key plus a NUL is 15 bytes against 14. A comparison that stopped at the NUL, as C strings
  // do, would wrongly accept it.
  EXPECT_FALSE(authority.decide_access(std::string(kKey) + '\0', "main", "main", LocalPage{}));
}

}  // namespace
}  // namespace orlith
