#pragma once
// Runs the built orlith-headless as a separate process, as other tools drive it: a machine
// description, input lines in, observation lines, standard error and the exit status out.
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace orlith::testing {

struct HostRun {
  std::vector<Json> lines;
  std::string stderr_text;
  int status = -1;

  std::vector<Json> with_op(const std::string& op) const;
  // The op names in order, to check what happened in which order.
  std::vector<std::string> ops() const;
};

// The launch's invoke key as the page has it: a constant of the posting script that the
// host's `webview_created` line lists.
std::optional<std::string> invoke_key_of(const Json& webview_created);

HostRun run_host(const Json& machine, const std::vector<std::string>& input_lines,
                 const std::string& executable = "");

}  // namespace orlith::testing
