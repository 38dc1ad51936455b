// orlith-headless: the whole shell on a simulated Windows machine, driven by JSON lines.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <malloc.h>
#include <sys/types.h>

#include "app/application.hpp"
#include "base/worker_pool.hpp"
#include "host_output.hpp"
#include "host_session.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/posix/posix_system.hpp"

namespace {

// The reader keeps room for lines up to this long between lines.
constexpr std::size_t kKeptLineBuffer = std::size_t{1} << 20;

constexpr const char* kUsage = "usage: orlith-headless [--machine FILE]\n";

// No arguments means the default machine; otherwise exactly "--machine FILE" is accepted.
// Failures, the usage text included, come back as errors that main prints to standard error before
// returning 2.
orlith::Result<orlith::headless::MachineDescription> load_machine(int argc, char** argv) {
  using orlith::fail;
  if (argc == 1) return orlith::headless::MachineDescription::defaults();
  if (argc != 3 || std::string(argv[1]) != "--machine") return fail(kUsage);
  std::ifstream file(argv[2]);
  if (!file) return fail(std::string("cannot read the machine file ") + argv[2]);
  std::stringstream text;
  text << file.rdbuf();
  auto json = orlith::Json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return fail(std::string("the machine file is not JSON: ") + argv[2]);
  return orlith::headless::MachineDescription::from_json(json);
}

}  // namespace

int main(int argc, char** argv) {
  // Every thread allocates from the one heap: the reader's lines of many megabytes are freed by
  // the loop, and a thread's own arena holds nothing over 64 MiB, so such a line would be mapped
  // afresh and faulted in for each call instead of reusing the room the last one left.
  mallopt(M_ARENA_MAX, 1);
  orlith::posix::keep_freed_memory_for_reuse();
  auto machine = load_machine(argc, argv);
  if (!machine) {
    std::fprintf(stderr, "orlith-headless: %s\n", machine.error().message.c_str());
    return 2;
  }

  orlith::host::HostOutput output(stdout);
  orlith::headless::HeadlessPlatform simulated(std::move(*machine),
                                               [&output](const orlith::Json& line) { output.write(line); });
  orlith::host::HostSession session(simulated, output);

  // `sync` waits for the worker pool as well as the loop's own queue.
  simulated.loop().set_busy_probe([] { return orlith::WorkerPool::shared_unfinished() > 0; });
  orlith::WorkerPool::set_shared_idle_listener([&simulated] { simulated.loop().wake(); });

  std::thread reader([&] {
    // Read in blocks: the standard stream, kept in step with C's, takes a large line (a page's
    // call of many megabytes) a character at a time.
    char* buffer = nullptr;
    std::size_t capacity = 0;
    std::size_t number = 0;
    for (ssize_t length; (length = ::getline(&buffer, &capacity, stdin)) >= 0;) {
      ++number;
      std::string line(buffer, static_cast<std::size_t>(length));
      if (!line.empty() && line.back() == '\n') line.pop_back();
      simulated.loop().post(
          [&session, number, line = std::move(line)]() mutable { session.handle_line(number, std::move(line)); });
      if (capacity > kKeptLineBuffer) {
        // A line of many megabytes leaves its room to the allocator, for the shell to reuse.
        std::free(buffer);
        buffer = nullptr;
        capacity = 0;
      }
    }
    std::free(buffer);
    simulated.loop().post([&session] { session.end_of_input(); });
  });
  reader.detach();

  const int status = orlith::run_shell(simulated.platform());
  output.write(orlith::Json{{"op", "exit"}, {"status", status}});
  std::fflush(stdout);
  // The process ends from the loop's exit path; the application's objects are not torn down.
  std::_Exit(status);
}
