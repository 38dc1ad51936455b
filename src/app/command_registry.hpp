#pragma once
// The command families of the application, in registration order.
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "commands/command_family.hpp"

namespace orlith {

// The order in which the built-in families are registered (and their scripts installed).
inline constexpr std::string_view kBuiltinFamilyOrder[] = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "__SHELL_CHANNEL__"};

class CommandRegistry final : public CommandFamilyLookup {
 public:
  // Families must come in the built-in order; a family out of order or registered twice is a
  // programming error reported as a failure.
  Result<void> add(std::unique_ptr<CommandFamily> family);
  // Initialises the families in registration order; the first failure stops.
  Result<void> initialise_all();

  CommandFamily* find_family(std::string_view name) const override;
  const std::vector<std::unique_ptr<CommandFamily>>& families() const { return m_families; }
  // The families' page scripts, in registration order.
  std::vector<std::string> page_scripts() const;

 private:
  std::vector<std::unique_ptr<CommandFamily>> m_families;
};

}  // namespace orlith
