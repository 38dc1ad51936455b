#pragma once
// The command table that the capabilities expand to: for each command key, the grants that
// allow (or deny) it. Built once at start-up and read-only afterwards.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "acl/capability.hpp"
#include "acl/grant_context.hpp"
#include "acl/permission_catalogue.hpp"
#include "base/error.hpp"
#include "base/glob.hpp"
#include "base/json.hpp"

namespace orlith {

// One grant of one command key.
struct ResolvedEntry {
  GrantContext grant_context;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_id;  // key into ResolvedTable::command_scopes

  friend bool operator==(const ResolvedEntry&, const ResolvedEntry&) = default;
};

// The scope values of the permissions behind a grant. No permission of this shell carries a
// scope, so the scope maps stay empty; the form is here for the families that may read one.
struct ResolvedScope {
  std::vector<Json> allow;
  std::vector<Json> deny;

  friend bool operator==(const ResolvedScope&, const ResolvedScope&) = default;
};

// Command key to its non-empty list of grants, in byte-wise key order; looked up by
// string_view without building a string.
using CommandTable = std::map<std::string, std::vector<ResolvedEntry>, std::less<>>;

struct ResolvedTable {
  CommandTable allow_table;
  CommandTable deny_table;
  std::map<std::uint64_t, ResolvedScope> command_scopes;
  std::map<std::string, ResolvedScope, std::less<>> global_scopes;  // by group key
  bool check_app_commands = false;
};

// The command key of `command` in the family of group `group_key`.
std::string command_key(std::string_view group_key, std::string_view command);

// Expands the capabilities' grants against the catalogue. Fails on a reference that names
// nothing, or on a label or URL pattern that does not compile.
Result<ResolvedTable> resolve_capabilities(
    const PermissionCatalogue& catalogue,
    std::span<const Capability> capabilities = application_capabilities());

}  // namespace orlith
