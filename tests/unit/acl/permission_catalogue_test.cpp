/*
 * Compares the catalogue built by build_permission_catalogue with the expected tables in the
 * oracle namespace and with literals written out here. The fixture holds one catalogue, and the
 * tests look in turn at its group keys, the permissions in each group, the shape of the default
 * bundles and the order of their members. Expected permission names are derived from command
 * names, so a command added to the expected table needs both an allow and a deny permission in the
 * catalogue.
 */
#include "acl/permission_catalogue.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "expected_catalogue.hpp"

namespace orlith {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// Gives the form a command takes inside a permission identifier: "get_all_webviews" becomes
// "get-all-webviews". The text is passed by value, so the caller's command keeps its underscores
// for the command lists.
std::string hyphenated(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

class PermissionCatalogueTest : public ::testing::Test {
 protected:
  const PermissionCatalogue catalogue = build_permission_catalogue();
};

TEST_F(PermissionCatalogueTest, HoldsElevenGroupsInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, group] : catalogue) keys.push_back(key);
  // The keys are not sorted first, so this also pins the catalogue's iteration order.
  EXPECT_THAT(keys, ElementsAre("core", "core:app", "core:event", "core:image", "core:menu",
                                "core:path", "core:resources", "core:tray", "core:webview",
                                "core:window", "log"));
}

TEST_F(PermissionCatalogueTest, EveryCommandHasExactlyItsAllowAndDenyPermission) {
  for (const auto& expected : oracle::kExpectedGroups) {
    SCOPED_TRACE(expected.key);
    const auto group = catalogue.find(expected.key);
    ASSERT_NE(group, catalogue.end());
    std::vector<std::string> identifiers;
    for (const auto& command : oracle::words(expected.commands)) {
      identifiers.push_back("allow-" + hyphenated(command));
      identifiers.push_back("deny-" + hyphenated(command));
      Permission allow;
      // Both names were just pushed, so allow is second to last: index 0 of 2 after the first
      // command.
      allow.identifier = identifiers[identifiers.size() - 2];
      allow.commands_allow = {command};
      Permission deny;
      deny.identifier = identifiers.back();
      deny.commands_deny = {command};
      // Nothing else: no description, version, scope or platform list.
      EXPECT_EQ(group->second.permission_map.at(allow.identifier), allow);
      EXPECT_EQ(group->second.permission_map.at(deny.identifier), deny);
    }
    std::vector<std::string> actual;
    for (const auto& [identifier, permission] : group->second.permission_map) {
      EXPECT_EQ(identifier, permission.identifier);
      actual.push_back(identifier);
    }
    // The lookups above show that no expected permission is missing; this shows that there are no
    // extra ones.
    EXPECT_THAT(actual, UnorderedElementsAreArray(identifiers));
  }
  EXPECT_TRUE(catalogue.at("core").permission_map.empty());
}

TEST_F(PermissionCatalogueTest, EveryGroupHasOnlyItsDefaultBundle) {
  for (const auto& [key, group] : catalogue) {
    SCOPED_TRACE(key);
    // Stops here when the bundle is absent, because the lines below dereference it.
    ASSERT_TRUE(group.default_bundle);
    EXPECT_EQ(group.default_bundle->identifier, "default");
    EXPECT_EQ(group.default_bundle->description, "");
    EXPECT_TRUE(group.extra_bundles.empty());
    EXPECT_FALSE(group.global_scope_schema);
    // Family bundles list their own "allow-" permissions only.
    if (key == "core") continue;
    for (const auto& member : group.default_bundle->members) {
      EXPECT_TRUE(member.starts_with("allow-")) << member;
      // A bare member is looked up in its own group, so it has to exist there.
      EXPECT_TRUE(group.permission_map.contains(member)) << member;
    }
  }
}

TEST_F(PermissionCatalogueTest, DefaultBundlesKeepTheirStoredOrder) {
  const auto members = [&](const std::string& key) {
    return catalogue.at(key).default_bundle->members;
  };
  // Not alphabetical: path comes first here, although app sorts first among the group keys.
  EXPECT_THAT(members("core"),
              ElementsAre("core:path:default", "core:event:default", "core:window:default",
                          "core:webview:default", "core:app:default", "core:image:default",
                          "core:resources:default", "core:menu:default", "core:tray:default"));
  EXPECT_THAT(members("core:app"),
              ElementsAre("allow-version", "allow-name", "allow-shell-version", "allow-identifier",
                          "allow-bundle-type", "allow-register-listener",
                          "allow-remove-listener"));
  EXPECT_THAT(members("core:webview"),
              ElementsAre("allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                          "allow-internal-toggle-devtools"));
  EXPECT_THAT(members("log"), ElementsAre("allow-log"));
  EXPECT_EQ(members("core:window").front(), "allow-get-all-windows");
  EXPECT_EQ(members("core:window").back(), "allow-internal-toggle-maximize");
  EXPECT_EQ(members("core:menu").size(), 22u);
  EXPECT_EQ(members("core:window").size(), 26u);
}

}  // namespace
}  // namespace orlith
