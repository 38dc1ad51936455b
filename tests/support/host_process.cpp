/*
 * Runs the headless host once per call and turns what it printed into JSON values a test can
 * query. run_host goes through files in a fresh directory: it writes the machine and the input,
 * lets a shell command redirect output and errors, reads these back and removes the directory.
 * with_op and ops then pick from the collected lines, and invoke_key_of extracts the key from a
 * single JSON value.
 */
#include "host_process.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orlith::testing {

std::vector<Json> HostRun::with_op(const std::string& op) const {
  std::vector<Json> out;
  for (const auto& line : lines)
    if (line.value("op", "") == op) out.push_back(line);
  return out;
}

std::vector<std::string> HostRun::ops() const {
  std::vector<std::string> out;
  for (const auto& line : lines) out.push_back(line.value("op", ""));
  return out;
}

HostRun run_host(const Json& machine, const std::vector<std::string>& input_lines,
                 const std::string& executable) {
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/orlith-host-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  {
    // The enclosing block closes both files, so their contents are written out before the command
    // reads them.
    std::ofstream(dir / "machine.json") << machine.dump();
    std::ofstream input(dir / "input");
    for (const auto& line : input_lines) input << line << '\n';
  }
  const std::string program =
      executable.empty() ? std::string(ORLITH_BINARY_DIR) + "/tools/headless/orlith-headless" : executable;
  const std::string command = "timeout 60 '" + program + "' --machine '" + (dir / "machine.json").string() +
                              "' < '" + (dir / "input").string() + "' > '" + (dir / "out").string() +
                              "' 2> '" + (dir / "err").string() + "'";
  const int raw = std::system(command.c_str());
  HostRun run;
  // -1 stands for a shell that did not exit normally; when timeout ends the host after 60 seconds,
  // the status is 124.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream out(dir / "out");
  for (std::string line; std::getline(out, line);) run.lines.push_back(Json::parse(line));
  std::stringstream err;
  err << std::ifstream(dir / "err").rdbuf();
  run.stderr_text = err.str();
  fs::remove_all(dir);
  return run;
}

// The invoke key, as the page has it: written into the posting script of the web view.
std::optional<std::string> invoke_key_of(const Json& webview_created) {
  static constexpr std::string_view kAnchor = "const invokeKey = JSON.parse(";
  for (const Json& script : webview_created["scripts"]) {
    const std::string source = script.value("source", "");
    const auto start = source.find(kAnchor);
    if (start == std::string::npos) continue;
    const auto from = start + kAnchor.size();
    const auto end = source.find(");", from);
    if (end == std::string::npos) return std::nullopt;
    // Two layers are undone: the script's literal "\"abc\"" parses to the text "abc" with its
    // quotes, and parsing that yields abc.
    const Json literal = Json::parse(source.substr(from, end - from), nullptr, false);
    if (!literal.is_string()) return std::nullopt;
    const Json key = Json::parse(literal.get<std::string>(), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    return key.get<std::string>();
  }
  return std::nullopt;
}

}  // namespace orlith::testing
