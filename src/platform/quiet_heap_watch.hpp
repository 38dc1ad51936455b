#pragma once
// When the freed memory the allocator keeps for reuse goes back to the system. A call of many
// megabytes frees hundreds of megabytes of buffers that the next such call needs again; handing
// them back at once makes every large call fault all of its memory in afresh, which costs as
// much as its copies. So they are kept while calls come, and go back once the heap has been
// steady for a few seconds with more than a small reserve free, as a page that has finished
// uploading leaves it.
#include <cstddef>

namespace orlith {

class QuietHeapWatch {
 public:
  struct Sample {
    std::size_t in_use;  // bytes handed out
    std::size_t free;    // bytes freed and kept by the allocator
  };
  // Free memory below this stays: what small calls need, never worth the faults.
  static constexpr std::size_t kReserve = std::size_t{64} << 20;
  // Samples that move the bytes in use by less than this count as steady: a page's timers and
  // small calls, not a large call.
  static constexpr std::size_t kSteadyWithin = std::size_t{4} << 20;
  // Steady samples in a row before the memory goes back.
  static constexpr int kQuietSamples = 5;

  // Takes the heap's figures at one sample (taken about once a second); true when the kept
  // memory should go back to the system now. Once it has gone back, it goes back again only
  // after the heap has moved.
  bool return_due(Sample sample);

 private:
  Sample m_last{};
  bool m_have_last = false;
  bool m_armed = true;
  int m_quiet = 0;
};

}  // namespace orlith
