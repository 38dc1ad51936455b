/*
 * Turns answers of known size and kind into scripts with message_answer_script, runs those scripts
 * in a page and compares what the callbacks receive with what was sent. An answer can stand in the
 * script as it is, be wrapped in a JSON.parse literal, or be parked in a ChannelDataQueue for the
 * page to fetch. Scripts are collected first and evaluated in one batch, so results are matched to
 * their cases by index. The later tests cover text that is not acceptable JSON, answers marked as
 * serialized by the shell, and the JSON.parse literal by itself.
 */
#include "bridge/message_answer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "bridge/page_json.hpp"

#include "bridge/bridge_scripts.hpp"
#include "json_samples.hpp"
#include "page_eval.hpp"

namespace orlith {
namespace {

using namespace std::string_literals;

const PageRef kPage{"main", 1};
// The two ids must differ, since the recorded id is how the tests tell success from failure.
constexpr std::uint32_t kCallback = 1;
constexpr std::uint32_t kError = 2;

// JSON texts of an exact size in bytes.
std::string object_text(std::size_t size) { return R"({"k":")" + std::string(size - 8, 'x') + R"("})"; }
// The brackets and quotes take 4 bytes, so array_text(8192) holds 8188 letters. A size below the
// frame's own would wrap around as unsigned and make the string constructor throw.
std::string array_text(std::size_t size) { return R"([")" + std::string(size - 4, 'x') + R"("])"; }
std::string string_text(std::size_t size) { return '"' + std::string(size - 2, 'x') + '"'; }

const std::string& kHostile = test::kHostileText;

Json bytes_json(const std::string& bytes) {
  Json numbers = Json::array();
  // Without the cast, a byte such as 0xFF would become -1 instead of 255 where char is signed.
  for (char c : bytes) numbers.push_back(static_cast<unsigned char>(c));
  return numbers;
}

// The test recognises kLiteral by "JSON.parse('" in the script and kFetched by an entry left in
// the queue; kPlain shows neither.
enum class Route { kPlain, kLiteral, kFetched };

struct AnswerCase {
  std::string name;
  InvokeAnswer answer;
  bool channel_allowed;
  // Read only when nothing is fetched; a fetched answer is checked against kCallback directly.
  std::uint32_t receiver;
  Json expected;  // what the page's callback receives; for a fetch, what the fetch delivers
  Route route;
};

AnswerCase json_case(std::string name, std::string text, bool channel, Route route) {
  // Parsed before the text is moved into the answer on the next line.
  Json expected = Json::parse(text);
  return {std::move(name), JsonSuccess{std::move(text)}, channel, kCallback, std::move(expected), route};
}
AnswerCase raw_case(std::string name, std::string bytes, bool channel, Route route) {
  // With a channel, the bytes 00 7F FF are expected as {"ArrayBuffer":[0,127,255]}; without one,
  // as the plain list [0,127,255].
  Json expected = channel && route == Route::kPlain ? Json{{"ArrayBuffer", bytes_json(bytes)}}
                                                    : bytes_json(bytes);
  return {std::move(name), RawSuccess{std::move(bytes)}, channel, kCallback, std::move(expected), route};
}
// The channel is allowed here, yet no failure expects to be fetched: even the one of 10241 bytes
// goes as a literal.
AnswerCase failure_case(std::string name, Json value, Route route) {
  return {std::move(name), Failure{value}, true, kError, value, route};
}

// The cases sit on both sides of each limit. With a channel, objects and arrays are parked from
// 8192 bytes and raw bytes from 1024; otherwise objects and arrays become literals above 10240
// bytes. Strings stay plain at any size tried here.
std::vector<AnswerCase> answer_cases() {
  const Json hostile_small = {{"s", kHostile}};
  const Json hostile_large = {{"s", kHostile}, {"pad", std::string(11000, 'x')}};
  std::string mixed_bytes;
  // The s suffix keeps the leading zero byte, which would end a C string at once. Three rounds
  // give 9 bytes, so 1014 more make 1023 and 1015 make 1024.
  for (int i = 0; i < 3; ++i) mixed_bytes += "\x00\x7f\xff"s;
  // Raw bytes without a channel are measured as the number list they turn into: 3000 bytes of 255
  // take 12001 characters and become a literal, while 1024 bytes of 97 take 3073 and stay plain.
  return {
      failure_case("failure string", "boom", Route::kPlain),
      failure_case("failure object past the literal size", Json::parse(object_text(10241)), Route::kLiteral),
      failure_case("hostile failure text", kHostile, Route::kPlain),
      json_case("null", "null", true, Route::kPlain),
      json_case("9000-byte string with a channel", string_text(9000), true, Route::kPlain),
      json_case("long string is never a literal", string_text(20000), false, Route::kPlain),
      json_case("object of 8191 bytes", object_text(8191), true, Route::kPlain),
      json_case("object of 8192 bytes", object_text(8192), true, Route::kFetched),
      json_case("array of 8192 bytes", array_text(8192), true, Route::kFetched),
      json_case("object of 8192 bytes without channel", object_text(8192), false, Route::kPlain),
      json_case("object of 10240 bytes", object_text(10240), false, Route::kPlain),
      json_case("object of 10241 bytes", object_text(10241), false, Route::kLiteral),
      json_case("array of 10241 bytes", array_text(10241), false, Route::kLiteral),
      json_case("hostile object, direct", hostile_small.dump(), true, Route::kPlain),
      json_case("hostile object, literal", hostile_large.dump(), false, Route::kLiteral),
      raw_case("no bytes", "", true, Route::kPlain),
      raw_case("1023 bytes", mixed_bytes + std::string(1014, 'a'), true, Route::kPlain),
      raw_case("1024 bytes", mixed_bytes + std::string(1015, 'a'), true, Route::kFetched),
      raw_case("bytes without channel", mixed_bytes, false, Route::kPlain),
      raw_case("1024 bytes without channel", std::string(1024, 'a'), false, Route::kPlain),
      raw_case("many bytes without channel", std::string(3000, '\xff'), false, Route::kLiteral),
  };
}

TEST(MessageAnswer, PageReceivesTheAnswerByTheRouteItsSizeAndKindCallFor) {
  const auto cases = answer_cases();
  std::vector<std::string> scripts;
  std::vector<std::optional<ChannelData>> stored;
  for (const auto& c : cases) {
    // A new queue for each case makes the first data id 0 every time. It is gone after this round,
    // so its entry has to be taken out here, before the page runs.
    ChannelDataQueue queue;
    scripts.push_back(message_answer_script(c.answer, kCallback, kError, c.channel_allowed, queue, kPage));
    stored.push_back(queue.take(kPage, 0));
  }
  const auto results = test::evaluate_in_page(scripts);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string& script = scripts[i];
    EXPECT_TRUE(test::is_inert_script_text(script)) << script.substr(0, 200);
    EXPECT_EQ(script.find("JSON.parse('") != std::string::npos, c.route == Route::kLiteral);
    if (c.route != Route::kFetched) {
      EXPECT_FALSE(stored[i].has_value());
      // Comparing the whole record also catches a second call, a stray invoke or an error. For the
      // failure "boom", calls is [[2,"boom"]].
      const Json expected = {{"calls", {{c.receiver, c.expected}}}, {"invokes", Json::array()},
                             {"errors", Json::array()}, {"value", nullptr}};
      EXPECT_TRUE(results[i] == expected) << test::brief(results[i]) << "\n" << script.substr(0, 200);
      continue;
    }
    // Parked in the queue under the first data id, and fetched by the page.
    ASSERT_TRUE(stored[i].has_value());
    // The parked data must be the answer's own bytes, not merely an equal value. If the parked
    // kind differed from the answer's, std::get would throw and fail the test.
    if (const auto* json = std::get_if<JsonSuccess>(&*stored[i])) {
      EXPECT_EQ(Json::parse(json->json_text), c.expected);
      EXPECT_EQ(json->json_text, std::get<JsonSuccess>(c.answer).json_text);
    } else {
      EXPECT_EQ(std::get<RawSuccess>(*stored[i]).bytes, std::get<RawSuccess>(c.answer).bytes);
    }
    const Json fetch_options = {{"headers", {{"Shell-Channel-Id", "0"}}}};
    EXPECT_EQ(results[i]["invokes"], (Json{{kChannelFetchCommand, nullptr, fetch_options}}))
        << test::brief(results[i]);
    EXPECT_EQ(results[i]["calls"], (Json{{kCallback, {{"fetched", "0"}}}})) << test::brief(results[i]);
  }
}

TEST(MessageAnswer, AnswerThatCannotBeWrittenReachesTheFailureCallbackAsText) {
  // The nested arrays are well-formed JSON, so their depth is the only ground for refusing them.
  const std::vector<std::pair<std::string, bool>> texts = {
      {"{bad", true},
      {"", false},
      {"1 2", false},
      {R"("\ud800")", false},  // a lone surrogate has no UTF-8 form
      {std::string(200, '[') + std::string(200, ']'), false},
  };
  std::vector<std::string> scripts;
  for (const auto& [text, channel] : texts) {
    ChannelDataQueue queue;
    scripts.push_back(message_answer_script(JsonSuccess{text}, kCallback, kError, channel, queue, kPage));
    EXPECT_FALSE(queue.take(kPage, 0).has_value());
  }
  const auto results = test::evaluate_in_page(scripts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i].first.substr(0, 20));
    EXPECT_TRUE(test::is_inert_script_text(scripts[i]));
    const Json& calls = results[i]["calls"];
    // Exactly one call means the success callback stayed silent. The assertion also guards
    // calls[0], which is undefined on an empty const array.
    ASSERT_EQ(calls.size(), 1u) << test::brief(results[i]);
    EXPECT_EQ(calls[0][0], kError);
    EXPECT_TRUE(calls[0][1].is_string() && !calls[0][1].get<std::string>().empty());
  }
}

// An answer the shell serialized itself is made into a script without being read back; the
// script must be the very one that reading it back gives, on every route.
TEST(MessageAnswer, ShellSerializedAnswerGivesTheSameScriptAsReadingItBack) {
  std::vector<Json> values = test::tricky_json_values();
  for (auto& value : test::random_json_values()) values.push_back(std::move(value));
  for (const Json& value : values) {
    // The replace handler writes U+FFFD for broken UTF-8, where the default handler would throw.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    SCOPED_TRACE(text.substr(0, 60));
    for (const bool channel : {false, true}) {
      // Each script needs its own queue so that both parked answers get id 0; with a shared one
      // the ids, and so the scripts, would differ.
      ChannelDataQueue read_back_queue;
      ChannelDataQueue direct_queue;
      const std::string read_back =
          message_answer_script(JsonSuccess{text, false}, kCallback, kError, channel, read_back_queue, kPage);
      const std::string direct =
          message_answer_script(JsonSuccess{text, true}, kCallback, kError, channel, direct_queue, kPage);
      ASSERT_EQ(direct, read_back);
      const auto read_back_parked = read_back_queue.take(kPage, 0);
      const auto direct_parked = direct_queue.take(kPage, 0);
      ASSERT_EQ(direct_parked.has_value(), read_back_parked.has_value());
      if (direct_parked) {
        // The script of a parked answer carries only its id, so equal scripts do not prove equal
        // data.
        EXPECT_EQ(std::get<JsonSuccess>(*direct_parked).json_text,
                  std::get<JsonSuccess>(*read_back_parked).json_text);
      }
    }
  }
}

// The literal must hold any JSON text unchanged, including text that was never made script-safe.
TEST(MessageAnswer, JsonParseLiteralEvaluatesBackToTheSameValue) {
  const std::vector<std::string> texts = {
      R"({"a":"it's"})",
      R"(["back\\slash","quote\"","'","\\'","\\\\'"])",
      "[\"\xE2\x80\xA8 raw separators \xE2\x80\xA9\"]",
      R"(["</script><!--<SCRIPT>"])",
      R"(["\u0000\ud800 \udfff\u2028\u2029"])",
      "[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]",
      "{\n\t\"multi\": [1,\r\n 2]\n}",
  };
  std::vector<std::string> scripts;
  for (const auto& text : texts) {
    const std::string expression = json_parse_expression(text);
    // The test for c >= 0 spares the bytes of multi-byte characters, which are negative where char
    // is signed. Raw line breaks, as in the last text, must be escaped because a quoted script
    // string cannot span lines.
    for (char c : expression) EXPECT_FALSE(c == '<' || (c >= 0 && c < 0x20) || c == 0x7F) << text;
    // Older JavaScript engines treat U+2028 and U+2029 as line ends inside a string literal.
    EXPECT_EQ(expression.find("\xE2\x80\xA8"), std::string::npos);
    EXPECT_EQ(expression.find("\xE2\x80\xA9"), std::string::npos);
    // Json(text) quotes the text as a string without parsing it, giving the page a second,
    // independent copy. Both sides are stringified because === on two objects compares identity,
    // not content.
    scripts.push_back("JSON.stringify(" + expression + ") === JSON.stringify(JSON.parse(" +
                      Json(text).dump(-1, ' ', true) + "))");
  }
  const auto results = test::evaluate_in_page(scripts);
  for (std::size_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(results[i]["value"], true) << texts[i] << "\n" << test::brief(results[i]);
}

}  // namespace
}  // namespace orlith
