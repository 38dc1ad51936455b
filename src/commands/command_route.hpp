#pragma once
// Where one command message goes after the access decision: refused, to a command family, or
// to the application's own handler.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "acl/access_authority.hpp"
#include "acl/page_origin.hpp"
#include "acl/resolved_table.hpp"
#include "bridge/bridge_scripts.hpp"
#include "commands/command_family.hpp"

namespace orlith {

// The one key that passes without a check: it fetches channel data.
inline constexpr std::string_view kChannelFetchKey = kChannelFetchCommand;


// A refused or rejected call; `message` is the text with which the page's call fails. The
// texts are built here and nowhere else.
struct Rejection {
  std::string message;

  static Rejection not_allowed(std::string_view key);
  static Rejection family_not_found(std::string_view family);
  // `name` is the command name of a family command, the whole key of an application command.
  static Rejection command_not_found(std::string_view name);

  friend bool operator==(const Rejection&, const Rejection&) = default;
};

// An allowed family command, with the grants that let it through (none for the channel fetch).
struct FamilyCall {
  CommandFamily* family = nullptr;
  std::string command;
  std::vector<ResolvedEntry> entries;
};

// A command without the "plugin:" prefix, for the application's own handler.
struct AppCall {
  std::string key;
  std::vector<ResolvedEntry> entries;
};

using CommandRoute = std::variant<Rejection, FamilyCall, AppCall>;

// "plugin:<family>|<command>": the text after the prefix split at every "|", the first piece
// the family, the second the command (empty without a "|"), further pieces ignored.
struct FamilyCommandKey {
  std::string_view family;
  std::string_view command;
};
// None for a key without the prefix: an application command.
std::optional<FamilyCommandKey> parse_command_key(std::string_view key);

// Decides `key` as the page sent it, then routes it.
CommandRoute route_command(const AccessAuthority& authority, const CommandFamilyLookup& families,
                           std::string_view key, std::string_view window_label,
                           std::string_view webview_label, const PageOrigin& origin);

// The application's own command handler. The shell installs no command of its own, so every
// call is rejected as not found.
Rejection run_app_command(const AppCall& call);

}  // namespace orlith
