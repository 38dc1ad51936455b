// plugin:app: who the application is. The identity values never change during a launch except
// the bundle type, which is read from the executable's marker on every call.
#include <array>

#include "commands/builtin_families.hpp"
#include "commands/command_route.hpp"
#include "commands/image/image.hpp"

namespace orlith {
namespace {

class AppFamily final : public CommandFamily {
 public:
  explicit AppFamily(ShellServices& services) : m_services(services) {}

  std::string_view name() const override { return "app"; }
  // register_listener and remove_listener serve mobile platforms only: they have no handler
  // here, so the dispatch answers them as not found.
  bool has_command(std::string_view command) const override { return find(command) != nullptr; }
  void handle(Invocation call, Resolver resolver) override;

 private:
  using Handler = Result<Json> (AppFamily::*)(const Invocation&) const;
  struct Command {
    std::string_view name;
    Handler run;
  };
  static const Command* find(std::string_view command);

  Result<Json> version(const Invocation&) const;
  Result<Json> app_name(const Invocation&) const;
  Result<Json> shell_version(const Invocation&) const;
  Result<Json> identifier(const Invocation&) const;
  Result<Json> bundle_type(const Invocation&) const;
  Result<Json> default_window_icon(const Invocation& call) const;
  Result<Json> not_supported(const Invocation& call) const;

  ShellServices& m_services;
};

const AppFamily::Command* AppFamily::find(std::string_view command) {
  // The capability opens only the five identity commands; the others are refused before they
  // arrive, and are kept so that a wider capability would get sound answers.
  static constexpr std::array<Command, 12> kCommands{{
      {"version", &AppFamily::version},
      {"name", &AppFamily::app_name},
      {"shell_version", &AppFamily::shell_version},
      {"identifier", &AppFamily::identifier},
      {"bundle_type", &AppFamily::bundle_type},
      {"default_window_icon", &AppFamily::default_window_icon},
      {"app_show", &AppFamily::not_supported},
      {"app_hide", &AppFamily::not_supported},
      {"set_app_theme", &AppFamily::not_supported},
      {"set_dock_visibility", &AppFamily::not_supported},
      {"remove_data_store", &AppFamily::not_supported},
      {"fetch_data_store_identifiers", &AppFamily::not_supported},
  }};
  for (const Command& entry : kCommands)
    if (entry.name == command) return &entry;
  return nullptr;
}

void AppFamily::handle(Invocation call, Resolver resolver) {
  const Command* command = find(call.command);
  if (!command) return resolver.reject(Json(Rejection::command_not_found(call.command).message));
  auto result = (this->*command->run)(call);
  resolver.settle(result);
}

Result<Json> AppFamily::version(const Invocation&) const {
  return Json(m_services.context.package_info.version.to_string());
}

Result<Json> AppFamily::app_name(const Invocation&) const {
  return Json(m_services.context.package_info.name);
}

Result<Json> AppFamily::shell_version(const Invocation&) const {
  return Json(std::string(kShellFrameworkVersion));
}

Result<Json> AppFamily::identifier(const Invocation&) const {
  return Json(m_services.context.config.identifier);
}

Result<Json> AppFamily::bundle_type(const Invocation&) const {
  const auto type = current_bundle_type();
  if (!type) return Json();
  return Json(std::string(bundle_type_name(*type)));
}

Result<Json> AppFamily::default_window_icon(const Invocation& call) const {
  // The page gets its own copy, so closing it never touches the icon the windows use.
  const WindowIcon& icon = m_services.context.default_window_icon;
  auto image = std::make_shared<Image>(std::string(icon.rgba.begin(), icon.rgba.end()), icon.width,
                                       icon.height);
  auto rid = m_services.resources.for_webview(call.webview_label).add(std::move(image));
  if (!rid) return std::unexpected(rid.error());
  return Json(*rid);
}

Result<Json> AppFamily::not_supported(const Invocation& call) const {
  // Application-wide show and hide, the dock and the data stores exist on other desktop
  // systems only, and an application-wide theme would need a window-system hook the shell
  // does not have. Saying so beats pretending to have done it.
  return fail("command " + call.command + " is not supported on this platform");
}

}  // namespace

std::unique_ptr<CommandFamily> make_app_family(ShellServices& services) {
  return std::make_unique<AppFamily>(services);
}

}  // namespace orlith
