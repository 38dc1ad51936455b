// Command keys come from pages as they please. Parsing must stay inside the key, and the
// route must never hand on a key that the table does not grant (the channel fetch aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/command_route.hpp"

namespace {

class NoFamilies : public orlith::CommandFamilyLookup {
 public:
  orlith::CommandFamily* find_family(std::string_view) const override { return nullptr; }
};

bool inside(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view key(reinterpret_cast<const char*>(data), size);
  static const orlith::AccessAuthority authority(
      orlith::build_permission_catalogue(),
      *orlith::resolve_capabilities(orlith::build_permission_catalogue()));
  static const NoFamilies families;

  if (const auto parsed = orlith::parse_command_key(key)) {
    if (!key.starts_with("plugin:") || !inside(parsed->family, key) ||
        !inside(parsed->command, key) || parsed->family.find('|') != std::string_view::npos ||
        parsed->command.find('|') != std::string_view::npos) {
      std::abort();
    }
  } else if (key.starts_with("plugin:")) {
    std::abort();
  }

  const auto route = orlith::route_command(authority, families, key, "main", "main",
                                           orlith::PageOrigin{orlith::LocalPage{}});
  // With no family registered, only a granted key gets past the check to "not found".
  if (const auto* rejection = std::get_if<orlith::Rejection>(&route)) {
    const bool refused = rejection->message.ends_with(" not allowed by ACL");
    if (!refused && key.starts_with("plugin:") && key != orlith::kChannelFetchKey &&
        !authority.table().allow_table.contains(key)) {
      std::abort();
    }
  }
  return 0;
}
