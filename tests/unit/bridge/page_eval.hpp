#pragma once
// Runs scripts the way a page would run them, in node: each script is evaluated on its own
// against a stub of the bridge that records runCallback and invoke calls and console errors.
// A script whose text broke out of its literals fails to evaluate or records something else.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/json.hpp"

namespace orlith::test {

// For each script: {"calls": [[id, value], ...], "invokes": [[cmd, payload, options], ...],
// "errors": [console.error arguments], "value": the completion value} or {"exception": text}.
// An ArrayBuffer value is recorded as {"ArrayBuffer": [bytes]}; a fetch through invoke
// resolves with {"fetched": <Shell-Channel-Id header>}.
inline std::vector<Json> evaluate_in_page(const std::vector<std::string>& scripts) {
  Json sources = Json::array();
  for (const auto& script : scripts) sources.push_back(script);
  const std::string program = R"JS(
const record = (v) => v instanceof ArrayBuffer ? {ArrayBuffer: Array.from(new Uint8Array(v))} : v;
const results = [];
(async () => {
  for (const source of )JS" + sources.dump(-1, ' ', true) + R"JS() {
    const calls = [], invokes = [], errors = [];
    globalThis.window = {__SHELL_INTERNALS__: {
      runCallback: (id, value) => { calls.push([id, record(value)]); },
      invoke: (cmd, payload, options) => {
        invokes.push([cmd, payload, options]);
        return Promise.resolve({fetched: options.headers['Shell-Channel-Id']});
      }}};
    console.error = (...args) => errors.push(...args);
    try {
      const value = (0, eval)(source);
      await new Promise((resolve) => setTimeout(resolve, 0));
      results.push({calls, invokes, errors, value: value === undefined ? null : record(value)});
    } catch (e) {
      results.push({exception: String(e)});
    }
  }
  process.stdout.write(JSON.stringify(results));
})();
)JS";
  char path[] = "/tmp/orlith_page_eval_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path, std::ios::binary) << program;
  std::string output;
  if (FILE* pipe = popen(("node " + std::string(path)).c_str(), "r")) {
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << "node failed (is node installed?)";
  }
  std::remove(path);
  const Json results = Json::parse(output, nullptr, /*allow_exceptions=*/false);
  const bool complete = results.is_array() && results.size() == scripts.size();
  EXPECT_TRUE(complete) << output.substr(0, 500);
  if (!complete) return std::vector<Json>(scripts.size(), Json::object());
  return std::vector<Json>(results.begin(), results.end());
}

// A value short enough for a failure message.
inline std::string brief(const Json& value) {
  std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

// Script text that stays inert wherever it is put: printable ASCII on one line, no "</".
inline bool is_inert_script_text(const std::string& script) {
  for (char c : script)
    if (c < 0x20 || c > 0x7E) return false;
  return script.find("</") == std::string::npos;
}

}  // namespace orlith::test
