#pragma once
// The immutable per-launch record: configuration, identity and permission data. Built once on
// a thread of its own, then moved whole into the application and never changed.
#include <memory>
#include <string>
#include <vector>

#include "acl/permission_catalogue.hpp"
#include "acl/resolved_table.hpp"
#include "base/error.hpp"
#include "config/shell_config.hpp"
#include "identity/default_window_icon.hpp"
#include "identity/package_information.hpp"
#include "platform/os_services.hpp"

namespace orlith {

struct ApplicationContext {
  ShellConfig config;
  // Front-end files packed into the executable: none, the pages come from the platform's site.
  std::vector<std::string> assets;
  const WindowIcon& default_window_icon;
  PackageInformation package_info;
  PermissionCatalogue catalogue;
  ResolvedTable resolved_table;
};

Result<std::unique_ptr<ApplicationContext>> build_context();

// The stack reserved for the thread that builds the context.
inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024;

// Why building the context on its own thread failed.
struct ContextFailure {
  enum class Kind { ThreadNotCreated, BuildFailed } kind;
  std::string message;
};

// Runs `build_context` on a new thread with an 8 MiB stack and waits for it.
std::expected<std::unique_ptr<ApplicationContext>, ContextFailure> build_context_on_own_thread(
    OsServices& os);

}  // namespace orlith
