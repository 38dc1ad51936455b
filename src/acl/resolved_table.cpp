/*
 * Expands capabilities into the allow and deny tables. For each capability the page contexts and
 * label patterns are compiled first, then its grants are followed through the catalogue to
 * permissions, and each command those name is entered with the contexts and patterns. Duplicates
 * are dropped within one capability, while two capabilities granting the same command both add
 * entries. The first failure ends the whole run with an error and no table.
 */
#include "acl/resolved_table.hpp"

#include <set>
#include <utility>

namespace orlith {
namespace {

// Both members point into the catalogue, so a Reached is valid only while the catalogue lives
// unchanged.
struct Reached {
  std::string_view group_key;
  const Permission* permission;
};

// Follows a grant through the bundles it names down to permissions. Each bundle and each
// permission is taken once, so a bundle that names itself (or a cycle of bundles) ends.
class Expansion {
 public:
  explicit Expansion(const PermissionCatalogue& catalogue) : m_catalogue(catalogue) {}

  // Walks depth first with its own stack, so nested bundles don't deepen the call stack. A failure
  // leaves the permissions found so far in m_reached.
  Result<void> add(std::string_view grant) {
    struct Pending {
      std::string_view reference;
      // Empty for the grant itself, so a bare grant is looked up under an empty group key.
      std::string_view own_group;
    };
    std::vector<Pending> stack{{grant, {}}};
    while (!stack.empty()) {
      const Pending pending = stack.back();
      stack.pop_back();
      // Identifiers never hold ":", so the group key is everything before the last one; a
      // bare identifier names an entry of the group that holds the bundle naming it.
      const auto colon = pending.reference.rfind(':');
      // "core:window:allow-close" splits into group "core:window" and identifier "allow-close".
      const std::string_view group_key =
          colon == std::string_view::npos ? pending.own_group : pending.reference.substr(0, colon);
      const std::string_view identifier =
          colon == std::string_view::npos ? pending.reference : pending.reference.substr(colon + 1);
      const auto group = m_catalogue.find(group_key);
      if (group == m_catalogue.end()) {
        return fail("Permission " + std::string(pending.reference) + " names no known group");
      }
      const std::string_view key = group->first;
      std::string full_name = std::string(key) + ":" + std::string(identifier);
      // The set lasts across calls to add, so a permission reached through two grants is recorded
      // once.
      if (!m_seen.insert(full_name).second) continue;

      const PermissionBundle* bundle = nullptr;
      // Bundles are tried before permissions, so a bundle hides a permission of the same name in
      // its group.
      if (identifier == "default" && group->second.default_bundle) {
        bundle = &*group->second.default_bundle;
      } else if (const auto extra = group->second.extra_bundles.find(identifier);
                 extra != group->second.extra_bundles.end()) {
        bundle = &extra->second;
      }
      if (bundle) {
        // Pushed in reverse so that members pop in their listed order: for a, b the stack gets b
        // then a, and a is fully expanded before b.
        for (auto member = bundle->members.rbegin(); member != bundle->members.rend(); ++member) {
          stack.push_back({*member, key});
        }
        continue;
      }
      const auto permission = group->second.permission_map.find(identifier);
      if (permission == group->second.permission_map.end()) {
        return fail("Permission " + full_name + " is not in the catalogue");
      }
      m_reached.push_back({key, &permission->second});
    }
    return {};
  }

  const std::vector<Reached>& reached() const { return m_reached; }

 private:
  const PermissionCatalogue& m_catalogue;
  std::set<std::string, std::less<>> m_seen;
  std::vector<Reached> m_reached;
};

Result<std::vector<GlobPattern>> compile_labels(const std::vector<std::string>& labels) {
  std::vector<GlobPattern> patterns;
  for (const auto& label : labels) {
    auto pattern = GlobPattern::compile(label);
    if (!pattern) return fail("Invalid label pattern " + label + ": " + pattern.error().message);
    patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

Result<std::vector<GrantContext>> grant_contexts(const Capability& capability) {
  std::vector<GrantContext> contexts;
  if (capability.local) contexts.emplace_back(LocalGrant{});
  for (const auto& url : capability.remote_urls) {
    auto pattern = UrlPattern::compile(url);
    if (!pattern) return fail("Invalid remote URL pattern " + url + ": " + pattern.error().message);
    contexts.emplace_back(RemoteGrant{std::make_shared<const UrlPattern>(std::move(*pattern))});
  }
  return contexts;
}

// Gives each command once per capability, with one entry per page context of the capability.
void enter(CommandTable& table, std::set<std::string, std::less<>>& granted, std::string key,
           const std::vector<GrantContext>& contexts, const std::vector<GlobPattern>& windows,
           const std::vector<GlobPattern>& webviews) {
  // Empty contexts must return before table[key] creates the key, since a key in the table
  // promises at least one entry. The set gets a copy of the key because the next line moves it.
  if (contexts.empty() || !granted.insert(key).second) return;
  auto& entries = table[std::move(key)];
  for (const auto& context : contexts) entries.push_back({context, windows, webviews, std::nullopt});
}

}  // namespace

std::string command_key(std::string_view group_key, std::string_view command) {
  // "core:window" with "close" gives "plugin:window|close", while a group such as "log" keeps its
  // whole key.
  if (group_key.starts_with(kCoreGroupPrefix)) group_key.remove_prefix(kCoreGroupPrefix.size());
  std::string key = "plugin:";
  key += group_key;
  key += '|';
  key += command;
  return key;
}

Result<ResolvedTable> resolve_capabilities(const PermissionCatalogue& catalogue,
                                           std::span<const Capability> capabilities) {
  ResolvedTable table;
  for (const Capability& capability : capabilities) {
    auto contexts = grant_contexts(capability);
    if (!contexts) return std::unexpected(contexts.error());
    auto windows = compile_labels(capability.windows);
    if (!windows) return std::unexpected(windows.error());
    auto webviews = compile_labels(capability.webviews);
    if (!webviews) return std::unexpected(webviews.error());

    Expansion expansion(catalogue);
    for (const auto& grant : capability.permissions) {
      if (auto done = expansion.add(grant); !done) return std::unexpected(done.error());
    }
    // Separate sets let a command that is both allowed and denied reach both tables; decide_access
    // then consults the denials first.
    std::set<std::string, std::less<>> allowed;
    std::set<std::string, std::less<>> denied;
    for (const Reached& reached : expansion.reached()) {
      for (const auto& command : reached.permission->commands_allow) {
        enter(table.allow_table, allowed, command_key(reached.group_key, command), *contexts,
              *windows, *webviews);
      }
      for (const auto& command : reached.permission->commands_deny) {
        enter(table.deny_table, denied, command_key(reached.group_key, command), *contexts,
              *windows, *webviews);
      }
    }
  }
  return table;
}

}  // namespace orlith
