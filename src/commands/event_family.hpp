#pragma once
// plugin:event|listen, unlisten, emit and emit_to: pages listening to and sending named events.
#include "commands/builtin_families.hpp"
#include "commands/shell_services.hpp"

namespace orlith {

class EventFamily final : public CommandFamily {
 public:
  explicit EventFamily(ShellServices& services) : m_services(services) {}

  std::string_view name() const override { return "event"; }
  bool has_command(std::string_view command) const override;
  void handle(Invocation call, Resolver resolver) override;
  std::optional<std::string> page_script() const override;

 private:
  Result<Json> run(const Invocation& call);
  ShellServices& m_services;
};

}  // namespace orlith
