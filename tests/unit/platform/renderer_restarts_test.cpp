// A renderer that ends is reloaded at most three times within any minute; past that the page
// stays stopped. The same rule serves every build.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/renderer_restarts.hpp"

namespace orlith {
namespace {

using namespace std::chrono_literals;
using Clock = RendererRestarts::Clock;

TEST(RendererRestarts, ReloadsWithinAMinuteAreBounded) {
  struct Case {
    const char* what;
    std::vector<Clock::duration> ends;  // since the first
    std::vector<bool> reloads;
  };
  const Case cases[] = {
      {"three ends in a second are reloaded, the fourth is not", {0s, 100ms, 200ms, 300ms},
       {true, true, true, false}},
      {"one that keeps ending stays stopped", {0s, 1s, 2s, 3s, 4s, 30s}, {true, true, true, false, false, false}},
      {"ends spread out are each reloaded", {0s, 61s, 122s, 183s, 244s}, {true, true, true, true, true}},
      {"the minute slides: the first end drops out of it", {0s, 10s, 20s, 61s}, {true, true, true, true}},
      {"exactly a minute later still counts", {0s, 10s, 20s, 60s}, {true, true, true, false}},
  };
  const Clock::time_point start{};
  for (const Case& c : cases) {
    RendererRestarts restarts;
    std::vector<bool> got;
    for (const auto end : c.ends) got.push_back(restarts.may_reload(start + end));
    EXPECT_EQ(got, c.reloads) << c.what;
  }
}

TEST(RendererRestarts, AStoppedPageMayBeReloadedOnceTheMinuteHasPassed) {
  RendererRestarts restarts;
  const Clock::time_point start{};
  for (int i = 0; i < 10; ++i) restarts.may_reload(start + i * 1s);
  EXPECT_FALSE(restarts.may_reload(start + 30s));
  EXPECT_TRUE(restarts.may_reload(start + 30s + 61s));
}

}  // namespace
}  // namespace orlith
