// When freed memory kept for reuse goes back to the system: only after a quiet spell with more
// than the reserve free, once per quiet spell.
#include <gtest/gtest.h>

#include <vector>

#include "platform/quiet_heap_watch.hpp"

namespace orlith {
namespace {

// Plays sequences of heap samples through a QuietHeapWatch and compares every answer of return_due
// with the expected one. A sample pairs two byte counts, the second being the memory that is free
// but kept. The watch carries state from one sample to the next, so the order within a case
// matters and each case starts with a new watch.
constexpr std::size_t MiB = std::size_t{1} << 20;

struct Case {
  const char* name;
  std::vector<QuietHeapWatch::Sample> samples;
  std::vector<bool> due;  // one answer per sample
};

TEST(QuietHeapWatch, HandsMemoryBackOnlyAfterAQuietSpell) {
  const QuietHeapWatch::Sample idle_after_large{20 * MiB, 700 * MiB};
  // Against the idle sample the first figure rises by 380 MiB and the second falls by 400, far
  // beyond the few MiB that still count as quiet.
  const QuietHeapWatch::Sample in_large_call{400 * MiB, 300 * MiB};
  const std::vector<QuietHeapWatch::Sample> six_quiet(6, idle_after_large);
  // Positions count from 0. In the fourth case the large call is sample 3, so sample 4 begins a
  // new spell and sample 9 is due. In the last, sample 5 is due, 6 to 11 stay silent, and the call
  // at 12 makes 18 due.
  const Case cases[] = {
      {"the first sample of a quiet heap, then four more: due on the fifth steady one",
       six_quiet, {false, false, false, false, false, true}},
      {"a reserve's worth free is kept however long it stays",
       std::vector<QuietHeapWatch::Sample>(8, {20 * MiB, 64 * MiB}), std::vector<bool>(8, false)},
      {"small moves (a page's timers) still count as quiet",
       {{20 * MiB, 700 * MiB}, {22 * MiB, 698 * MiB}, {19 * MiB, 701 * MiB}, {21 * MiB, 699 * MiB},
        {23 * MiB, 697 * MiB}, {20 * MiB, 700 * MiB}},
       {false, false, false, false, false, true}},
      {"a large call between quiet samples starts the count again",
       {idle_after_large, idle_after_large, idle_after_large, in_large_call, idle_after_large,
        idle_after_large, idle_after_large, idle_after_large, idle_after_large, idle_after_large},
       {false, false, false, false, false, false, false, false, false, true}},
      {"once handed back, not again until the heap has moved",
       {idle_after_large, idle_after_large, idle_after_large, idle_after_large, idle_after_large,
        idle_after_large, idle_after_large, idle_after_large, idle_after_large, idle_after_large,
        idle_after_large, idle_after_large, in_large_call, idle_after_large, idle_after_large,
        idle_after_large, idle_after_large, idle_after_large, idle_after_large},
       {false, false, false, false, false, true, false, false, false, false, false, false, false,
        false, false, false, false, false, true}},
  };
  for (const auto& c : cases) {
    QuietHeapWatch watch;
    // Stops before the loop could read past the end of the shorter list.
    ASSERT_EQ(c.samples.size(), c.due.size()) << c.name;
    for (std::size_t i = 0; i < c.samples.size(); ++i)
      EXPECT_EQ(watch.return_due(c.samples[i]), c.due[i]) << c.name << ", sample " << i;
  }
}

}  // namespace
}  // namespace orlith
