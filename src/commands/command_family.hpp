#pragma once
// A command family answers the commands "plugin:<name>|<command>" that pass the access decision.
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

class Url;

class CommandFamily {
 public:
  virtual ~CommandFamily() = default;

  virtual std::string_view name() const = 0;
  // Whether the family has a handler for this command name.
  virtual bool has_command(std::string_view command) const = 0;

  // Runs once, in registration order, while the application is built.
  virtual Result<void> initialise() { return {}; }
  // Page script installed in every page's main frame, or none.
  virtual std::optional<std::string> page_script() const { return std::nullopt; }
  // Asked before a web view leaves for `url`; the first family that says no stops it.
  virtual bool allow_navigation(const Url& /*url*/) { return true; }
};

// The families registered at start-up, searched by name.
class CommandFamilyLookup {
 public:
  virtual ~CommandFamilyLookup() = default;
  virtual CommandFamily* find_family(std::string_view name) const = 0;
};

}  // namespace orlith
