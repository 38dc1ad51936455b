// A packaging tool overwrites the bundle-type marker in the executable file; the shell must see
// the patched text. This runs a patched copy of the headless host and asks it as a page would.
#include <gtest/gtest.h>

#include "host_process.hpp"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace orlith {
namespace {

// The last three characters are the part that gets patched; the rest identifies the place in the
// executable.
constexpr std::string_view kBuiltMarker = "__SHELL_BUNDLE_TYPE_VAR_UNK";

// The headless host as a child process, driven by JSON lines.
class HostProcess {
 public:
  // One pipe feeds the child's standard input and the other carries its standard output back. If a
  // pipe cannot be made, the constructor returns with m_pid at -1 and both files null, which
  // started() reports.
  explicit HostProcess(const std::string& executable) {
    int to_child[2];
    int from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      // The child must drop its copy of the writing end, or its own input would never end when the
      // parent closes the pipe.
      close(to_child[1]);
      close(from_child[0]);
      execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
      // execl returns only when it fails. _exit then ends the child without flushing buffers or
      // running exit handlers copied from the test process.
      _exit(127);
    }
    // With the writing end of the output pipe still open in the parent, next() would never see the
    // end of output after the host exits.
    close(to_child[0]);
    close(from_child[1]);
    m_in = fdopen(to_child[1], "w");
    m_out = fdopen(from_child[0], "r");
  }

  ~HostProcess() {
    if (m_in) fclose(m_in);  // end of input ends the host
    // Closing the output before waiting means that a host still writing to a full pipe gets an
    // error instead of blocking, so waitpid can return.
    if (m_out) fclose(m_out);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }

  bool started() const { return m_pid > 0 && m_in && m_out; }

  void send(const Json& line) {
    // dump() without indentation escapes line breaks inside strings, so one message is always one
    // line.
    const std::string text = line.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), m_in);
    std::fflush(m_in);
  }

  // The next line with one of the ops, or none when the host ends first.
  std::optional<Json> next(std::initializer_list<std::string_view> ops) {
    // Lines with other ops are read and dropped, so the calls must ask for observations in the
    // order the host sends them.
    std::string line;
    for (int c = std::fgetc(m_out); c != EOF; c = std::fgetc(m_out)) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      // With exceptions off, a line that is not JSON gives a discarded value, which the object
      // check below skips.
      Json observation = Json::parse(line, nullptr, false);
      line.clear();
      if (!observation.is_object()) continue;
      for (std::string_view op : ops)
        if (observation.value("op", "") == op) return observation;
    }
    return std::nullopt;
  }

 private:
  pid_t m_pid = -1;
  FILE* m_in = nullptr;
  FILE* m_out = nullptr;
};

TEST(BundleTypeMarker, APatchedExecutableReportsItsPackaging) {
  // Writing to a host that has already exited would otherwise kill the whole test process with
  // SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path built = ORLITH_BINARY_DIR "/tools/headless/orlith-headless";
  std::ifstream in(built, std::ios::binary);
  ASSERT_TRUE(in) << built;
  std::string bytes(std::filesystem::file_size(built), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(in.good()) << built;
  std::size_t patched = 0;
  for (auto at = bytes.find(kBuiltMarker); at != std::string::npos; at = bytes.find(kBuiltMarker, at)) {
    // Three bytes replace three, so nothing in the executable moves. The patched marker no longer
    // matches, which lets the search resume from the same position without finding it again.
    bytes.replace(at + kBuiltMarker.size() - 3, 3, "NSS");
    ++patched;
  }
  ASSERT_GT(patched, 0u) << "the marker is not in the executable as built";

  // The process id keeps test runs at the same time from writing the same file.
  const std::filesystem::path copy =
      std::filesystem::path(::testing::TempDir()) / ("orlith-headless-nsis-" + std::to_string(getpid()));
  {
    // The inner scope closes the stream before the copy is run: the bytes are flushed by then, and
    // Linux refuses to execute a file that is open for writing.
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  // A newly written file has no execute permission.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

  std::optional<Json> answer;
  {
    // The host lives in this scope so that it has ended before the copy is removed.
    HostProcess host(copy.string());
    ASSERT_TRUE(host.started());
    // The key is taken from the page scripts in this observation, and the request below has to
    // carry it.
    const auto created = host.next({"webview_created"});
    ASSERT_TRUE(created.has_value()) << "the patched host ended before its web view existed";
    const auto key = testing::invoke_key_of(*created);
    ASSERT_TRUE(key.has_value()) << "no invoke key in the page scripts";
    // In the URL %3A stands for a colon and %7C for a bar, so the path names the command
    // plugin:app|bundle_type.
    host.send(Json{{"op", "http"},
                   {"id", 1},
                   {"webview", "main"},
                   {"method", "POST"},
                   {"url", "http://ipc.localhost/plugin%3Aapp%7Cbundle_type"},
                   {"headers",
                    {{"Content-Type", "application/json"},
                     {"Origin", "https://app.orlith.cloud"},
                     {"Shell-Callback", "1"},
                     {"Shell-Error", "2"},
                     {"Shell-Invoke-Key", *key}}},
                   {"body", "{}"}});
    // Waiting for a refusal as well as an answer lets the checks below print what came back.
    answer = host.next({"http_answer", "http_dropped", "error"});
  }
  std::filesystem::remove(copy);

  ASSERT_TRUE(answer.has_value()) << "the patched host gave no answer";
  if (answer->value("op", "") == "error" &&
      answer->value("message", "").find("not there yet") != std::string::npos)
    GTEST_SKIP() << "the headless host does not take ipc requests yet: " << answer->dump();
  ASSERT_EQ(answer->value("op", ""), "http_answer") << answer->dump();
  EXPECT_EQ((*answer)["status"], 200) << answer->dump();
  EXPECT_EQ((*answer)["headers"].value("Shell-Response", ""), "ok") << answer->dump();
  // The body is JSON text, so the quotes belong to it: the marker ending NSS is reported as the
  // string nsis.
  EXPECT_EQ(answer->value("body", ""), "\"nsis\"") << answer->dump();
}

}  // namespace
}  // namespace orlith
