#pragma once
// plugin:window|...: the read-only window and monitor queries and the maximise toggle that the
// capability opens to the main window, plus the page script that makes marked elements drag
// regions.
//
// The family knows exactly the commands it answers. The catalogue lists many more window
// commands (setters, show, hide, close, create...), but the access decision refuses every one of
// them before it reaches a family, so they are left unknown here rather than stubbed: should a
// grant ever let one through, the page gets "Command <name> not found" instead of a silent no-op.
#include <string>

#include "commands/builtin_families.hpp"
#include "commands/shell_services.hpp"

namespace orlith {

class WindowFamily final : public CommandFamily {
 public:
  explicit WindowFamily(ShellServices& services) : m_services(services) {}

  std::string_view name() const override { return "window"; }
  bool has_command(std::string_view command) const override;
  // Every command runs on the worker pool and asks the UI thread for its answer.
  void handle(Invocation call, Resolver resolver) override;
  // Renders the drag-region script once, so a broken template fails start-up, not a page.
  Result<void> initialise() override;
  std::optional<std::string> page_script() const override { return m_page_script; }

 private:
  Result<Json> run(const Invocation& call);
  Result<Json> toggle_maximize(const Invocation& call, const std::optional<std::string>& label);

  ShellServices& m_services;
  std::string m_page_script;
};

}  // namespace orlith
