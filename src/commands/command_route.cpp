#include "commands/command_route.hpp"

namespace orlith {
namespace {

constexpr std::string_view kFamilyPrefix = "plugin:";

std::string joined(std::string_view before, std::string_view name, std::string_view after) {
  std::string text;
  text.reserve(before.size() + name.size() + after.size());
  text += before;
  text += name;
  text += after;
  return text;
}

}  // namespace

Rejection Rejection::not_allowed(std::string_view key) {
  return {joined("Command ", key, " not allowed by ACL")};
}

Rejection Rejection::family_not_found(std::string_view family) {
  return {joined("plugin ", family, " not found")};
}

Rejection Rejection::command_not_found(std::string_view name) {
  return {joined("Command ", name, " not found")};
}

std::optional<FamilyCommandKey> parse_command_key(std::string_view key) {
  if (!key.starts_with(kFamilyPrefix)) return std::nullopt;
  key.remove_prefix(kFamilyPrefix.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return FamilyCommandKey{key, {}};
  const std::string_view rest = key.substr(bar + 1);
  return FamilyCommandKey{key.substr(0, bar), rest.substr(0, rest.find('|'))};
}

CommandRoute route_command(const AccessAuthority& authority, const CommandFamilyLookup& families,
                           std::string_view key, std::string_view window_label,
                           std::string_view webview_label, const PageOrigin& origin) {
  // Every message is decided on the key exactly as sent, before the key is even parsed.
  auto decision = authority.decide_access(key, window_label, webview_label, origin);
  const auto family_key = parse_command_key(key);

  const bool checked = family_key.has_value() || authority.check_app_commands();
  if (checked && !decision && key != kChannelFetchCommand) return Rejection::not_allowed(key);
  std::vector<ResolvedEntry> entries = decision ? std::move(*decision) : std::vector<ResolvedEntry>{};

  if (!family_key) return AppCall{std::string(key), std::move(entries)};
  CommandFamily* family = families.find_family(family_key->family);
  if (!family) return Rejection::family_not_found(family_key->family);
  if (!family->has_command(family_key->command)) {
    return Rejection::command_not_found(family_key->command);
  }
  return FamilyCall{family, std::string(family_key->command), std::move(entries)};
}

Rejection run_app_command(const AppCall& call) { return Rejection::command_not_found(call.key); }

}  // namespace orlith
