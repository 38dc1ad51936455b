#pragma once
// Every permission the shell knows, grouped by command family, with each family's default
// bundle. Built once at start-up and read-only afterwards.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace orlith {

// Allows or denies named commands of one family.
struct Permission {
  std::string identifier;  // "allow-<command>" or "deny-<command>", "_" written as "-"
  std::optional<std::string> description;
  std::optional<std::uint64_t> permission_version;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<Json>> scope_allow;
  std::optional<std::vector<Json>> scope_deny;
  std::optional<std::vector<std::string>> target_platforms;  // absent: every platform

  friend bool operator==(const Permission&, const Permission&) = default;
};

// A named list of references to permissions or bundles. A bare member names an entry of the
// bundle's own group; "group:identifier" one of another group.
struct PermissionBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;

  friend bool operator==(const PermissionBundle&, const PermissionBundle&) = default;
};

struct PermissionGroup {
  std::optional<PermissionBundle> default_bundle;
  std::map<std::string, Permission, std::less<>> permission_map;
  std::map<std::string, PermissionBundle, std::less<>> extra_bundles;
  std::optional<Json> global_scope_schema;

  friend bool operator==(const PermissionGroup&, const PermissionGroup&) = default;
};

// Group key ("core", "core:window", "log", ...) to group, in byte-wise key order.
using PermissionCatalogue = std::map<std::string, PermissionGroup, std::less<>>;

// The group key of the built-in families is this prefix and the family name.
inline constexpr std::string_view kCoreGroupPrefix = "core:";

PermissionCatalogue build_permission_catalogue();

}  // namespace orlith
