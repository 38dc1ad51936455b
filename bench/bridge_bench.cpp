// The native side of the bridge: one call from request bytes to answer bytes, and one event
// delivered to many listeners.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <string>

#include "app/application.hpp"
#include "bridge/event_bus.hpp"
#include "bridge/ipc_request.hpp"
#include "bridge/message_answer.hpp"
#include "bridge/posted_message.hpp"
#include "platform/headless/headless_platform.hpp"
#include "platform/posix/posix_system.hpp"

namespace orlith {
namespace {

// The allocator set as the shell's programs set it, before any benchmark runs: the large cases'
// figures would otherwise be the C library's defaults, which map every large buffer afresh.
const bool kAllocatorSet = (posix::keep_freed_memory_for_reuse(), true);

// The whole shell on the simulated machine, its main window open, driven on this thread.
struct BenchShell {
  headless::HeadlessPlatform machine{headless::MachineDescription::defaults(), [](const Json&) {}};
  std::unique_ptr<Application> app;
  ShellWindow* window = nullptr;

  BenchShell() {
    Platform& platform = machine.platform();
    auto builder = ApplicationBuilder::create(platform.os, platform.traits);
    app = std::move(Application::build(platform, std::move(*builder), std::move(*build_context())).value());
    (void)app->windows().create_configured_windows();
    window = app->windows().find_window("main");
  }

  HttpRequest request(const std::string& encoded_key, std::string body) const {
    return HttpRequest{.method = "POST",
                       .url = "http://ipc.localhost/" + encoded_key,
                       .headers = {{"Content-Type", "application/json"},
                                   {"Origin", "https://app.orlith.cloud"},
                                   {"Shell-Callback", "12345"},
                                   {"Shell-Error", "67890"},
                                   {"Shell-Invoke-Key", app->invoke_key()}},
                       .body = std::move(body)};
  }

  // Request in, answer bytes out, as the ipc endpoint does it for a synchronous command.
  HttpResponse call(const HttpRequest& http) {
    auto read = read_ipc_request(http);
    HttpResponse response;
    app->handle_invoke(*window, std::get<InvokeRequest>(std::move(read)),
                       [&response](InvokeAnswer answer) { response = ipc_answer_response(std::move(answer)); });
    return response;
  }

  // A posted call message in, the answer script out, as the message transport does it.
  std::string post(std::string_view message) {
    auto posted = read_posted_message(message, "https://app.orlith.cloud/login");
    std::string script;
    const std::uint32_t callback = posted->request.callback;
    const std::uint32_t error = posted->request.error;
    app->handle_invoke(*window, std::move(posted->request), [&](InvokeAnswer answer) {
      script = message_answer_script(std::move(answer), callback, error, false, queue, window->page());
    });
    return script;
  }

  ChannelDataQueue queue;
};

// A path of `size` bytes that normalizing leaves as it is, as the round-trip page sends it.
std::string big_path(std::size_t size) {
  std::string path;
  path.reserve(size + 16);
  for (int i = 0; path.size() < size; ++i) {
    std::string part = "/segment-" + std::to_string(1000000 + i).substr(1);
    path += part;
  }
  path.resize(size);
  return path;
}

// Resident memory of this process now, and the most it has had.
struct Resident {
  double now_mib = 0;
  double peak_mib = 0;
};
Resident resident() {
  Resident figures;
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    const auto value = [&] { return std::stod(line.substr(line.find(':') + 1)) / 1024; };
    if (line.starts_with("VmRSS:")) figures.now_mib = value();
    if (line.starts_with("VmHWM:")) figures.peak_mib = value();
  }
  return figures;
}

void BM_SmallJsonCall(benchmark::State& state) {
  BenchShell shell;
  const HttpRequest http = shell.request("plugin%3Aapp%7Cname", "{}");
  for (auto _ : state) benchmark::DoNotOptimize(shell.call(http));
}
BENCHMARK(BM_SmallJsonCall);

// The same small call posted as a message, its answer a script: what the message transport's
// reading, access decision and answer cost natively.
void BM_SmallPostedCall(benchmark::State& state) {
  BenchShell shell;
  const std::string message = Json{{"cmd", "plugin:app|name"},
                                   {"callback", 1234567890},
                                   {"error", 1234567891},
                                   {"payload", Json::object()},
                                   {"options", {{"customProtocolIpcBlocked", true}}},
                                   {"__SHELL_INVOKE_KEY__", shell.app->invoke_key()}}
                                  .dump();
  for (auto _ : state) benchmark::DoNotOptimize(shell.post(message));
}
BENCHMARK(BM_SmallPostedCall);

void BM_OneMebibyteJsonAnswer(benchmark::State& state) {
  BenchShell shell;
  // A 512 x 512 image: 1 MiB of pixels, answered as a JSON list of about 3.7 MB of text.
  Json rgba = Json::array();
  for (int i = 0; i < 512 * 512 * 4; ++i) rgba.push_back(i % 256);
  const HttpResponse made = shell.call(
      shell.request("plugin%3Aimage%7Cnew", Json{{"rgba", rgba}, {"width", 512}, {"height", 512}}.dump()));
  const std::string rid = made.body;
  const HttpRequest http = shell.request("plugin%3Aimage%7Crgba", "{\"rid\":" + rid + "}");
  std::size_t bytes = 0;
  for (auto _ : state) {
    const HttpResponse response = shell.call(http);
    bytes = response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_OneMebibyteJsonAnswer)->Unit(benchmark::kMillisecond);

// N MiB in and the same N MiB back, over each transport: the shell's own share of the round
// trip. The rate should not fall as the path grows; peak_mib is the process's peak resident
// memory so far (the largest size runs last).
void BM_PathOverHttp(benchmark::State& state) {
  BenchShell shell;
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const HttpRequest http = shell.request("plugin%3Apath%7Cnormalize", Json{{"path", big_path(size)}}.dump());
  for (auto _ : state) benchmark::DoNotOptimize(shell.call(http));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_mib"] = resident().peak_mib;
}
BENCHMARK(BM_PathOverHttp)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_PathOverMessages(benchmark::State& state) {
  BenchShell shell;
  const std::size_t size = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string message = Json{{"cmd", "plugin:path|normalize"},
                                   {"callback", 1234567890},
                                   {"error", 1234567891},
                                   {"payload", {{"path", big_path(size)}}},
                                   {"options", {{"customProtocolIpcBlocked", true}}},
                                   {"__SHELL_INVOKE_KEY__", shell.app->invoke_key()}}
                                  .dump();
  for (auto _ : state) benchmark::DoNotOptimize(shell.post(message));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["peak_mib"] = resident().peak_mib;
}
BENCHMARK(BM_PathOverMessages)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// A side x side image of varied pixels made by the page; the answer's body is its rid.
HttpResponse new_image(BenchShell& shell, int side) {
  Json rgba = Json::array();
  for (int i = 0; i < side * side * 4; ++i) rgba.push_back((i * 31 + (i >> 9)) & 255);
  return shell.call(
      shell.request("plugin%3Aimage%7Cnew", Json{{"rgba", rgba}, {"width", side}, {"height", side}}.dump()));
}

// A 256 x 256 image's bytes over messages: 0.9 MiB of JSON text handed to the page's JSON parser.
void BM_ImageBytesOverMessages(benchmark::State& state) {
  BenchShell shell;
  const HttpResponse made = new_image(shell, 256);
  const std::string message = Json{{"cmd", "plugin:image|rgba"},
                                   {"callback", 1234567890},
                                   {"error", 1234567891},
                                   {"payload", Json::parse("{\"rid\":" + made.body + "}")},
                                   {"options", {{"customProtocolIpcBlocked", true}}},
                                   {"__SHELL_INVOKE_KEY__", shell.app->invoke_key()}}
                                  .dump();
  for (auto _ : state) benchmark::DoNotOptimize(shell.post(message));
}
BENCHMARK(BM_ImageBytesOverMessages)->Unit(benchmark::kMillisecond);

// Heap bytes in use (small blocks and mapped large ones).
double heap_in_use_mib() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd) / (1 << 20);
}

// Image answers parked for the page to fetch, as the message transport parks them: heap memory
// they hold against what the channel-data bound counts (1.0 when the bound counts what is held).
void BM_ParkedImageAnswers(benchmark::State& state) {
  BenchShell shell;
  const HttpResponse made = new_image(shell, 512);
  const auto request = read_ipc_request(shell.request("plugin%3Aimage%7Crgba", "{\"rid\":" + made.body + "}"));
  const InvokeRequest call = std::get<InvokeRequest>(request);
  constexpr int kAnswers = 64;
  double ratio = 0;
  for (auto _ : state) {
    ChannelDataQueue queue;
    const double before = heap_in_use_mib();
    for (int i = 0; i < kAnswers; ++i) {
      shell.app->handle_invoke(*shell.window, call, [&](InvokeAnswer answer) {
        benchmark::DoNotOptimize(message_answer_script(std::move(answer), 1, 2, true, queue, shell.window->page()));
      });
    }
    const double gained = heap_in_use_mib() - before;
    ratio = gained / (static_cast<double>(queue.parked_bytes(shell.window->webview_label())) / (1 << 20));
    state.counters["counted_mib"] = static_cast<double>(queue.parked_bytes(shell.window->webview_label())) / (1 << 20);
    state.counters["held_mib"] = gained;
  }
  state.counters["held_per_counted"] = ratio;
}
BENCHMARK(BM_ParkedImageAnswers)->Iterations(1)->Unit(benchmark::kMillisecond);

// Counts the scripts instead of running them, so the figure is the shell's own share.
class CountingScripts final : public PageScripts {
 public:
  Result<void> evaluate_now(const std::string&, const std::string& script) override {
    m_bytes += script.size();
    return {};
  }
  Result<void> evaluate_later(const std::string&, std::string script) override {
    m_bytes += script.size();
    return {};
  }
  std::size_t m_bytes = 0;
};

void BM_EventToListeners(benchmark::State& state) {
  CountingScripts scripts;
  EventBus bus(scripts, [] { return std::vector<std::string>{"main"}; });
  const auto listeners = static_cast<std::uint32_t>(state.range(0));
  for (std::uint32_t i = 0; i < listeners; ++i)
    (void)bus.listen("main", "shell://resize", EventTarget{EventTarget::Kind::Window, "main"}, i);
  const Json payload{{"width", 1400}, {"height", 900}};
  for (auto _ : state) benchmark::DoNotOptimize(bus.emit_to_window("main", "shell://resize", payload));
}
BENCHMARK(BM_EventToListeners)->Arg(1)->Arg(1000);

// A page that registered N listeners takes them all away again: the whole round should grow
// with N, not with N squared.
void BM_ListenThenUnlistenAll(benchmark::State& state) {
  CountingScripts scripts;
  EventBus bus(scripts, [] { return std::vector<std::string>{"main"}; });
  const auto listeners = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint32_t> ids(listeners);
  for (auto _ : state) {
    for (std::uint32_t i = 0; i < listeners; ++i)
      ids[i] = bus.listen("main", "shell://resize", EventTarget{EventTarget::Kind::Window, "main"}, i).value();
    for (std::uint32_t id : ids) bus.unlisten("shell://resize", id);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListenThenUnlistenAll)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace orlith
