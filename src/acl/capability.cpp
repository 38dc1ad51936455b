#include "acl/capability.hpp"

namespace orlith {

std::span<const Capability> application_capabilities() {
  // The platform's pages in the main window get the defaults of every built-in family, and
  // nothing else: no other window, no remote page.
  static const Capability kCapabilities[] = {{
      .identifier = "main-window",
      .description = "Default commands for the platform's pages in the main window",
      .permissions = {"core:default"},
      .windows = {"main"},
      .webviews = {},
      .local = true,
      .remote_urls = {},
  }};
  return kCapabilities;
}

}  // namespace orlith
