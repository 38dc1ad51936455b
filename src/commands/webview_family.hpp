#pragma once
// plugin:webview|...: the web-view queries open to the main window. The developer-tools toggle
// has no handler on purpose: this product ships without developer tools, so the call fails as
// not found although the capability lets it through. Like the window family, the family knows
// only what it answers; the access decision refuses the rest of the catalogue's commands.
#include "commands/builtin_families.hpp"
#include "commands/shell_services.hpp"

namespace orlith {

class WebviewFamily final : public CommandFamily {
 public:
  explicit WebviewFamily(ShellServices& services) : m_services(services) {}

  std::string_view name() const override { return "webview"; }
  bool has_command(std::string_view command) const override;
  // Every command runs on the worker pool and asks the UI thread for its answer.
  void handle(Invocation call, Resolver resolver) override;

 private:
  Result<Json> run(const Invocation& call);

  ShellServices& m_services;
};

}  // namespace orlith
