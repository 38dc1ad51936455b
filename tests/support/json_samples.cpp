/*
 * Builds JSON test values that are hard to write out as text: fixed edge cases chosen by hand, and
 * a seeded random batch. Both lists mix valid text with byte strings that are not valid UTF-8, so
 * code that serializes them has to cope with such bytes. The fixed list also takes its nesting and
 * one string length from the bridge's own limits, and so follows them when they change.
 */
#include "json_samples.hpp"

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "bridge/message_answer.hpp"
#include "bridge/page_json.hpp"

namespace orlith::test {

using namespace std::string_literals;

// The s suffix keeps the length, so the text runs on past the embedded NUL instead of ending
// there.
const std::string kHostileText =
    "it's \"quoted\" \\ \\' </script><!-- \xE2\x80\xA8 \xE2\x80\xA9 \0 \x01\x1f caf\xC3\xA9 \xF0\x9F\x98\x80"s;

namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

std::vector<Json> tricky_json_values() {
  // Depth counts the arrays, innermost included: nested(3) is [[[]]], and 0 gives the same [] as
  // 1.
  const auto nested = [](std::size_t depth) {
    Json value = Json::array();
    for (std::size_t i = 1; i < depth; ++i) value = Json::array({value});
    return value;
  };
  const std::vector<std::string> strings = {
      kHostileText,
      "\xE2\x80\xA8\xE2\x80\xA9",
      "</script><!--<SCRIPT>",
      "\0\x01\x08\x09\x0a\x0c\x0d\x1f\x7f\x20"s,
      "\xff",
      "\xC3",
      "a\xE2\x82",
      "\xED\xA0\x80 encoded surrogate",
      "\xF4\x90\x80\x80 past U+10FFFF",
      "\xC0\xAF overlong",
      "\xE2\x28\xA1",
      "\xEF\xBF\xBD already a replacement character",
      "\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xEF\xBF\xBF \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
      R"(\u003c \\ \" "\")",
      std::string(12000, '<'),
      std::string(4000, '\x7f') + "\xE2\x80\xA8",
      repeated("\xF0\x9F\x98\x80", 3000),   // each written as two escaped UTF-16 units
      repeated("C:\\Users\\\"x\"\\", 2000),  // escapes every few bytes, as in Windows paths
  };
  std::vector<Json> values = {
      nullptr, true, 0, -1, std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::uint64_t>::max(), 0.0, -0.0, 0.1, 1.0, 1e308, 5e-324, -1.5e-7,
      std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
      Json::object(), Json::array(), Json::array({Json::object()}), Json{{"", Json::array()}},
      Json::binary({0, 60, 255}), nested(kMaxPageJsonDepth), nested(kMaxPageJsonDepth + 1),
      Json{{"deep", nested(kMaxPageJsonDepth)}},
      Json{{"\xff", 1}, {"\xfe", 2}},  // one key once both are replaced
  };
  // Each string is tried bare, inside an array, and as both key and value of an object.
  for (const auto& text : strings) {
    values.push_back(text);
    values.push_back(Json::array({text, 1.25}));
    values.push_back(Json{{text, text}, {"n", -2}});
  }
  values.push_back(Json{{"s", kHostileText}, {"pad", std::string(11000, 'x')}});
  values.push_back(Json::array({std::string(9000, 'x') + "\xF0\x9F\x98\x80"}));
  // Each 0xE9 opens a three-byte UTF-8 sequence that never continues, so every byte of this string
  // is invalid.
  values.push_back(Json::array({std::string(kMaxLiteralJson, '\xe9')}));
  return values;
}

std::vector<Json> random_json_values() {
  // The constant seed makes every run with the same standard library yield the same values, so a
  // failure can be repeated.
  std::mt19937 random(20261216);
  // Gives 0 to below - 1; below must be at least 1, since 0 would wrap round to the full range.
  const auto pick = [&random](std::uint32_t below) {
    return std::uniform_int_distribution<std::uint32_t>(0, below - 1)(random);
  };
  const auto random_string = [&] {
    static const std::vector<std::string> pieces = {
        "a", "<", "\"", "\\", "\x7f", "\xC3\xA9", "\xE2\x80\xA8", "\xF0\x9F\x98\x80", "\xED\xB0\x80", "\xC3",
        "\xF0\x9F"};
    std::string text;
    for (std::uint32_t n = pick(12); n > 0; --n)
      text += pick(2) ? pieces[pick(static_cast<std::uint32_t>(pieces.size()))]
                      : std::string(1, static_cast<char>(pick(256)));
    return text;
  };
  std::function<Json(int)> random_value = [&](int depth) -> Json {
    // Past depth 4 only the four scalar cases remain, which ends the recursion.
    switch (pick(depth > 4 ? 4 : 6)) {
      case 0: return random_string();
      // Shifts 0..2^32-1 down to -2^31..2^31-1, so both signs occur.
      case 1: return static_cast<std::int64_t>(random()) - (std::int64_t{1} << 31);
      case 2: return std::ldexp(static_cast<double>(random()), static_cast<int>(pick(200)) - 100);
      case 3: return pick(2) ? Json(nullptr) : Json(pick(2) == 1);
      case 4: {
        Json array = Json::array();
        for (std::uint32_t n = pick(4); n > 0; --n) array.push_back(random_value(depth + 1));
        return array;
      }
      default: {
        Json object = Json::object();
        // A repeated key overwrites the earlier member, so the object may end up with fewer than
        // n.
        for (std::uint32_t n = pick(4); n > 0; --n) object[random_string()] = random_value(depth + 1);
        return object;
      }
    }
  };
  std::vector<Json> values;
  for (int i = 0; i < 400; ++i) values.push_back(random_value(0));
  return values;
}

}  // namespace orlith::test
