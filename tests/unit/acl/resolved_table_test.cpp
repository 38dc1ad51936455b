/*
 * Tests how resolve_capabilities turns a permission catalogue and a list of capabilities into
 * allow and deny tables keyed by command. The first tests resolve the real catalogue without
 * passing capabilities and compare the outcome with the oracle's list; the later ones pass small
 * hand-made capabilities and a small catalogue to reach single rules. A failed resolve gives a
 * false result, so tests that need the tables assert it before dereferencing.
 */
#include "acl/resolved_table.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "expected_catalogue.hpp"

namespace orlith {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps the table's iteration order. Callers compare the result with ascending lists element by
// element, so they depend on the table iterating in that order.
std::vector<std::string> keys_of(const CommandTable& table) {
  std::vector<std::string> keys;
  for (const auto& [key, entries] : table) keys.push_back(key);
  return keys;
}

// Dereferences the compile result unchecked, so pass only patterns known to compile.
GlobPattern glob(const std::string& text) { return *GlobPattern::compile(text); }

TEST(ApplicationTable, GrantsExactlyTheDefaultKeysToLocalPagesInMain) {
  auto table = resolve_capabilities(build_permission_catalogue());
  ASSERT_TRUE(table) << table.error().message;

  auto expected = oracle::words(oracle::kGrantedKeys);
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(keys_of(table->allow_table), ElementsAreArray(expected));

  // One local grant for windows matching "main", with no webview patterns. ElementsAre(only) below
  // then demands exactly one such entry per key, so a duplicate grant would fail too.
  const ResolvedEntry only{LocalGrant{}, {glob("main")}, {}, std::nullopt};
  for (const auto& [key, entries] : table->allow_table) {
    EXPECT_THAT(entries, ElementsAre(only)) << key;
  }
  EXPECT_TRUE(table->deny_table.empty());
  EXPECT_TRUE(table->command_scopes.empty());
  EXPECT_TRUE(table->global_scopes.empty());
  EXPECT_FALSE(table->check_app_commands);
}

TEST(ApplicationTable, CommandsOutsideTheDefaultBundlesHaveNoKey) {
  auto table = resolve_capabilities(build_permission_catalogue());
  ASSERT_TRUE(table);
  const auto granted = oracle::words(oracle::kGrantedKeys);
  std::map<std::string, std::vector<std::string>> without_key;
  for (const auto& group : oracle::kExpectedGroups) {
    for (const auto& command : oracle::words(group.commands)) {
      const std::string key = command_key(group.key, command);
      // Granted commands are skipped; what remains must be absent from both tables, because a
      // command that is not granted gets no key at all rather than a deny entry.
      if (std::find(granted.begin(), granted.end(), key) != granted.end()) continue;
      EXPECT_FALSE(table->allow_table.contains(key)) << key;
      EXPECT_FALSE(table->deny_table.contains(key)) << key;
      // A group gets an entry here only when one of its commands lacks a key, so fully granted
      // groups do not appear in the sizes compared below.
      without_key[std::string(group.key)].push_back(command);
    }
  }
  // 7 of app, 14 of webview, 50 of window, and the log command.
  std::map<std::string, std::size_t> sizes;
  for (const auto& [group, commands] : without_key) sizes[group] = commands.size();
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{
                       {"core:app", 7}, {"core:webview", 14}, {"core:window", 50}, {"log", 1}}));
  EXPECT_THAT(without_key["log"], ElementsAre("log"));
}

TEST(CommandKey, DropsTheCorePrefixOnly) {
  EXPECT_EQ(command_key("core:window", "title"), "plugin:window|title");
  EXPECT_EQ(command_key("log", "log"), "plugin:log|log");
  // "score:x" contains "core:" at its second character, so removing the text anywhere but at the
  // start would wrongly give "plugin:sx|y".
  EXPECT_EQ(command_key("score:x", "y"), "plugin:score:x|y");
}

// A small catalogue to exercise how references resolve.
PermissionCatalogue small_catalogue() {
  const auto permission = [](std::string identifier, std::vector<std::string> allow,
                             std::vector<std::string> deny) {
    Permission p;
    p.identifier = std::move(identifier);
    p.commands_allow = std::move(allow);
    p.commands_deny = std::move(deny);
    return p;
  };
  PermissionCatalogue catalogue;
  auto& fs = catalogue["core:fs"];
  fs.permission_map.emplace("allow-read", permission("allow-read", {"read"}, {}));
  fs.permission_map.emplace("deny-write", permission("deny-write", {}, {"write"}));
  fs.permission_map.emplace("allow-write", permission("allow-write", {"write"}, {}));
  fs.default_bundle = PermissionBundle{"default", "", {"allow-read", "deny-write"}};
  // Names itself before "allow-read", so a resolver has to step over the repeated reference and
  // still reach the next member.
  fs.extra_bundles.emplace("loop", PermissionBundle{"loop", "", {"core:fs:loop", "allow-read"}});
  // The colons inside this key show whether a reference is split at the last ":" and not at the
  // first.
  auto& net = catalogue["plug:in:net"];
  net.permission_map.emplace("allow-get", permission("allow-get", {"get"}, {}));
  net.default_bundle = PermissionBundle{"default", "", {"allow-get", "core:fs:allow-write"}};
  return catalogue;
}

// Leaves local, webviews and remote_urls at their defaults; the tests change them on the returned
// value where they matter.
Capability capability(std::vector<std::string> permissions) {
  Capability c;
  c.identifier = "test";
  c.permissions = std::move(permissions);
  c.windows = {"main"};
  return c;
}

TEST(ResolveCapabilities, FollowsBareAndQualifiedReferences) {
  // The first reference yields "get" and, through the other group, allow-write; the second yields
  // allow-read and deny-write. So "write" ends up in both tables: a deny does not remove the allow
  // entry.
  const Capability capabilities[] = {capability({"plug:in:net:default", "core:fs:default"})};
  auto table = resolve_capabilities(small_catalogue(), capabilities);
  ASSERT_TRUE(table) << table.error().message;
  // The group key is everything before the last ":"; bare members stay in their group.
  EXPECT_THAT(keys_of(table->allow_table),
              ElementsAre("plugin:fs|read", "plugin:fs|write", "plugin:plug:in:net|get"));
  EXPECT_THAT(keys_of(table->deny_table), ElementsAre("plugin:fs|write"));
}

TEST(ResolveCapabilities, EndsOnABundleThatNamesItself) {
  const Capability capabilities[] = {capability({"core:fs:loop"})};
  auto table = resolve_capabilities(small_catalogue(), capabilities);
  ASSERT_TRUE(table) << table.error().message;
  EXPECT_THAT(keys_of(table->allow_table), ElementsAre("plugin:fs|read"));
}

TEST(ResolveCapabilities, RefusesReferencesThatNameNothing) {
  // In order: an unknown permission, an unknown group, two bare names with no group to look in,
  // and "core:fs", which splits into group "core" and name "fs", while this catalogue has no
  // "core" group.
  for (const std::string grant : {"core:fs:allow-delete", "core:nothing:default", "default",
                                  "allow-read", "core:fs"}) {
    const Capability capabilities[] = {capability({grant})};
    EXPECT_FALSE(resolve_capabilities(small_catalogue(), capabilities)) << grant;
  }
}

TEST(ResolveCapabilities, RefusesPatternsThatDoNotCompile) {
  Capability bad_window = capability({"core:fs:default"});
  // The valid "main" comes first, so one bad pattern has to refuse the whole resolve and not just
  // be dropped.
  bad_window.windows = {"main", "[oops"};
  Capability bad_url = capability({"core:fs:default"});
  bad_url.remote_urls = {"not a url pattern"};
  for (const Capability& c : {bad_window, bad_url}) {
    const Capability capabilities[] = {c};
    EXPECT_FALSE(resolve_capabilities(small_catalogue(), capabilities));
  }
}

TEST(ResolveCapabilities, GivesOneEntryPerCapabilityAndPageContext) {
  Capability local = capability({"core:fs:default"});
  local.webviews = {"pane-*"};
  Capability remote = capability({"core:fs:allow-read", "core:fs:default"});
  // Without this the capability would add a local entry as well, and the count below would be
  // four.
  remote.local = false;
  remote.windows = {"*"};
  remote.remote_urls = {"https://*.example.com/*", "https://example.org/*"};
  const Capability capabilities[] = {local, remote};
  auto table = resolve_capabilities(small_catalogue(), capabilities);
  ASSERT_TRUE(table) << table.error().message;

  const auto& entries = table->allow_table.at("plugin:fs|read");
  // The local grant, then one per URL pattern of the remote capability, which reaches "read"
  // twice but grants it once.
  ASSERT_EQ(entries.size(), 3u);
  // Entries follow the order of the capabilities, then the order of the URL patterns within one.
  EXPECT_EQ(entries[0], (ResolvedEntry{LocalGrant{}, {glob("main")}, {glob("pane-*")}, {}}));
  const auto* first = std::get_if<RemoteGrant>(&entries[1].grant_context);
  const auto* second = std::get_if<RemoteGrant>(&entries[2].grant_context);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->source(), "https://*.example.com/*");
  EXPECT_EQ(second->source(), "https://example.org/*");
  EXPECT_THAT(entries[1].window_patterns, ElementsAre(glob("*")));
  // Every key of a capability shares that capability's compiled URL patterns.
  const auto& denied = table->deny_table.at("plugin:fs|write");
  // Three again, since deny-write comes from the default bundle that both capabilities name; index
  // 1 is therefore the first URL pattern.
  ASSERT_EQ(denied.size(), 3u);
  EXPECT_EQ(std::get<RemoteGrant>(denied[1].grant_context).pattern, first->pattern);
}

}  // namespace
}  // namespace orlith
