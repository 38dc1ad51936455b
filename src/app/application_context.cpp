/*
 * Assembles the launch record from configuration, package information and permission data,
 * stopping at the first step that fails. The work runs on a separate thread with a stack of a
 * chosen size, and the result comes back through a variable that the waiting caller owns.
 */
#include "app/application_context.hpp"

namespace orlith {

Result<std::unique_ptr<ApplicationContext>> build_context() {
  auto config = build_shell_config();
  if (!config) return std::unexpected(config.error());
  auto package = build_package_information(*config);
  if (!package) return std::unexpected(package.error());
  PermissionCatalogue catalogue = build_permission_catalogue();
  auto table = resolve_capabilities(catalogue);
  if (!table) return std::unexpected(table.error());
  // The pieces are moved in last because earlier steps still read them: the package comes from the
  // config, the table from the catalogue. default_window_icon is held by reference, so its icon
  // must outlive the record.
  return std::unique_ptr<ApplicationContext>(new ApplicationContext{
      .config = std::move(*config),
      .assets = {},
      .default_window_icon = default_window_icon(),
      .package_info = std::move(*package),
      .catalogue = std::move(catalogue),
      .resolved_table = std::move(*table),
  });
}

std::expected<std::unique_ptr<ApplicationContext>, ContextFailure> build_context_on_own_thread(
    OsServices& os) {
  // Starts as a failure so that it holds an error until the thread assigns it. The thread writes
  // through a reference to this local, so it must have finished before this function returns.
  Result<std::unique_ptr<ApplicationContext>> built = fail("the context thread did not run");
  auto ran = os.run_on_new_thread("shell-context-creation", kContextThreadStackSize,
                                  [&built] { built = build_context(); });
  if (!ran) return std::unexpected(ContextFailure{ContextFailure::Kind::ThreadNotCreated, ran.error().message});
  if (!built) return std::unexpected(ContextFailure{ContextFailure::Kind::BuildFailed, built.error().message});
  return std::move(*built);
}

}  // namespace orlith
