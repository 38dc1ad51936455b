#pragma once
// What the command families read of the launch's record: its configuration, the application's
// identity and the default window icon. The application hands these pieces over; the families
// never see the rest of the record (the permission data belongs to access control).
#include "config/shell_config.hpp"
#include "identity/default_window_icon.hpp"
#include "identity/package_information.hpp"

namespace orlith {

// Views into the record the application keeps for the whole launch, which never changes.
struct FamilyContext {
  const ShellConfig& config;
  const PackageInformation& package_info;
  const WindowIcon& default_window_icon;
};

}  // namespace orlith
