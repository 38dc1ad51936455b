// The access decision runs for every command a page sends. It is a lookup: its cost must grow
// at most with the logarithm of the table, and on the allowed path it may allocate only for
// the copies of the matched grants it hands on. The "allocs" counter reports allocations per
// decision; the complexity fit reports the growth over tables of 88 to 131072 keys.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "acl/access_authority.hpp"
#include "commands/command_route.hpp"

// The counting allocator pairs malloc with free on purpose; GCC cannot see that the two
// replaced operators belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

std::atomic<std::size_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

using namespace orlith;

// The application's table, padded with further granted keys up to `size` keys.
const AccessAuthority& authority_of_size(std::size_t size) {
  static std::map<std::size_t, std::unique_ptr<AccessAuthority>> authorities;
  auto& authority = authorities[size];
  if (!authority) {
    ResolvedTable table = *resolve_capabilities(build_permission_catalogue());
    const std::vector<ResolvedEntry> entries = table.allow_table.begin()->second;
    for (std::size_t i = 0; table.allow_table.size() < size; ++i) {
      table.allow_table.emplace("plugin:family" + std::to_string(i) + "|command", entries);
    }
    authority = std::make_unique<AccessAuthority>(build_permission_catalogue(), std::move(table));
  }
  return *authority;
}

void decide(benchmark::State& state, std::string_view key) {
  const AccessAuthority& authority = authority_of_size(static_cast<std::size_t>(state.range(0)));
  const PageOrigin origin = LocalPage{};
  const std::size_t before = g_allocations.load();
  for (auto _ : state) {
    auto parsed = parse_command_key(key);
    auto decision = authority.decide_access(key, "main", "main", origin);
    benchmark::DoNotOptimize(parsed);
    benchmark::DoNotOptimize(decision);
  }
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  state.SetComplexityN(state.range(0));
}

void BM_DecideAllowedKey(benchmark::State& state) { decide(state, "plugin:window|title"); }
void BM_DecideRefusedKey(benchmark::State& state) { decide(state, "plugin:window|set_title"); }

BENCHMARK(BM_DecideAllowedKey)->Arg(88)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 17)
    ->Complexity(benchmark::oLogN);
BENCHMARK(BM_DecideRefusedKey)->Arg(88)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 17)
    ->Complexity(benchmark::oLogN);

}  // namespace
