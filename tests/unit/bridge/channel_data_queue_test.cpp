#include "bridge/channel_data_queue.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orlith {
namespace {

// A body of `size` bytes in a buffer of `capacity`, as an answer written into a growing buffer.
std::string grown_body(std::size_t size, std::size_t capacity) {
  std::string body;
  body.reserve(capacity);
  body.assign(size, 'x');
  return body;
}

// What the bound counts is what a parked entry holds: the body's buffer keeps no spare room,
// and the entry's own record is counted beside it.
TEST(ChannelDataQueue, TheBoundCountsWhatAnEntryHolds) {
  struct Case {
    const char* name;
    bool raw;
    std::size_t size;
    std::size_t capacity;
  };
  const Case cases[] = {
      {"an image's JSON answer in a buffer twice its size", false, 2u << 20, 4u << 20},
      {"raw bytes in a buffer twice their size", true, 1024, 2048},
      {"raw bytes in a buffer of their size", true, 4096, 4096},
      {"JSON text just past the direct limit", false, 8192, 16383},
  };
  const PageRef page{"main", 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChannelDataQueue queue;
    std::string body = grown_body(c.size, c.capacity);
    ASSERT_GE(body.capacity(), c.capacity);
    ChannelData data = c.raw ? ChannelData(RawSuccess{std::move(body)}) : ChannelData(JsonSuccess{std::move(body)});
    const auto id = queue.store(page, std::move(data));
    ASSERT_TRUE(id);
    const std::size_t counted = queue.parked_bytes(page.webview);
    EXPECT_EQ(counted, c.size + kParkedEntryOverhead + page.webview.size());
    EXPECT_EQ(queue.parked_bytes("other"), 0u);

    auto taken = queue.take(page, *id);
    ASSERT_TRUE(taken);
    const std::string& held = c.raw ? std::get<RawSuccess>(*taken).bytes : std::get<JsonSuccess>(*taken).json_text;
    EXPECT_EQ(held, std::string(c.size, 'x'));
    EXPECT_LE(held.capacity(), c.size + c.size / 32);
    EXPECT_EQ(queue.parked_bytes(page.webview), 0u);
  }
}

}  // namespace
}  // namespace orlith
