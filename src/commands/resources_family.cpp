// plugin:resources: lets a page release a native object it holds.
#include "bridge/command_args.hpp"
#include "commands/builtin_families.hpp"

namespace orlith {
namespace {

class ResourcesFamily final : public CommandFamily {
 public:
  explicit ResourcesFamily(ResourceTables& resources) : m_resources(resources) {}

  std::string_view name() const override { return "resources"; }
  bool has_command(std::string_view command) const override { return command == "close"; }

  void handle(Invocation call, Resolver resolver) override {
    const CommandArgs args(call.command, call.body);
    auto rid = args.get<ResourceId>("rid");
    if (!rid) return resolver.reject(Json(rid.error().message));
    // The web view's table first, then its window's, then the application's.
    if (!m_resources.close(*rid, call.webview_label, call.window_label))
      return resolver.reject(Json(invalid_resource_id_message(*rid)));
    resolver.resolve(Json());
  }

 private:
  ResourceTables& m_resources;
};

}  // namespace

std::unique_ptr<CommandFamily> make_resources_family(ShellServices& services) {
  return std::make_unique<ResourcesFamily>(services.resources);
}

}  // namespace orlith
