/*
 * Checks how a call posted by a page as one JSON text becomes a request, and what happens when it
 * can't. read_posted_message does the full read and either yields the request or names the fault.
 * salvage_posted_call takes a text that the full read refused and recovers just the callback id,
 * error id and invoke key. json_error_script turns a message into script for the page, which is
 * run in node to see what it logs. Most inputs are one valid message with a single member swapped
 * by message_with.
 */
#include "bridge/posted_message.hpp"

#include <gtest/gtest.h>

#include "bridge/ipc_request.hpp"
#include "bridge/page_json.hpp"
#include "page_eval.hpp"

namespace orlith {
namespace {

constexpr std::string_view kPage = "https://app.orlith.cloud/login";

// A valid message with `replacement` in place of the member text `member` (the whole
// `"name":value` pair as written below).
std::string message_with(std::string_view member, std::string_view replacement) {
  // The callers keep the commas right: a member cut from the middle is named with its trailing
  // comma, the last one with its leading comma.
  std::string text =
      R"({"cmd":"plugin:app|name","callback":1,"error":2,"payload":{"a":[1]},)"
      R"("options":{"headers":{"X-Extra":"v"}},"__SHELL_INVOKE_KEY__":"k3y"})";
  // An empty `member` is found at 0 with length 0, so message_with("", "") gives the valid message
  // unchanged. Only the first match is replaced.
  const auto at = text.find(member);
  // Without this check, a row whose member text no longer matches would quietly test the unchanged
  // message.
  EXPECT_NE(at, std::string::npos) << member;
  if (at != std::string::npos) text.replace(at, member.size(), replacement);
  return text;
}

TEST(PostedMessage, ValidMessageBecomesTheCall) {
  auto call = read_posted_message(message_with("", ""), std::string(kPage));
  ASSERT_TRUE(call) << call.error().message;
  EXPECT_EQ(call->request.command, "plugin:app|name");
  EXPECT_EQ(call->request.callback, 1u);
  EXPECT_EQ(call->request.error, 2u);
  // The address is not in the message; it is the second argument, passed through to the request.
  EXPECT_EQ(call->request.url, kPage);
  EXPECT_EQ(std::get<Json>(call->request.body), (Json{{"a", {1}}}));
  EXPECT_EQ(call->request.headers, (HeaderList{{"X-Extra", "v"}}));
  EXPECT_EQ(call->request.invoke_key, "k3y");
  EXPECT_FALSE(call->custom_protocol_ipc_blocked);
}

TEST(PostedMessage, OptionalPartsTakeTheirDefaults) {
  const std::string_view options = R"("options":{"headers":{"X-Extra":"v"}},)";
  struct Case {
    std::string text;
    Json body;
    HeaderList headers;
    bool blocked;
  };
  // Missing, null and empty options all mean no headers and not blocked. Unknown members are
  // ignored, both in the message and in the options. A null payload is a value, not a missing one.
  // Inside the payload a repeated key is ordinary JSON, so the last value wins, while a repeated
  // field of the message itself is refused.
  const Case cases[] = {
      {message_with(options, ""), {{"a", {1}}}, {}, false},
      {message_with(options, R"("options":null,)"), {{"a", {1}}}, {}, false},
      {message_with(options, R"("options":{},)"), {{"a", {1}}}, {}, false},
      {message_with(options, R"("options":{"customProtocolIpcBlocked":true,"other":1},)"),
       {{"a", {1}}}, {}, true},
      {message_with(options, R"("options":{"headers":{},"customProtocolIpcBlocked":false},)"),
       {{"a", {1}}}, {}, false},
      {message_with(R"({"a":[1]})", "null"), nullptr, {{"X-Extra", "v"}}, false},
      {message_with(R"({"a":[1]})", R"({"cmd":1,"cmd":2})"), {{"cmd", 2}}, {{"X-Extra", "v"}}, false},
      {message_with(R"("error":2,)", R"("error":2,"unknown":[{}],)"), {{"a", {1}}},
       {{"X-Extra", "v"}}, false},
  };
  for (const auto& c : cases) {
    auto call = read_posted_message(c.text, std::string(kPage));
    ASSERT_TRUE(call) << c.text << ": " << call.error().message;
    EXPECT_EQ(std::get<Json>(call->request.body), c.body) << c.text;
    EXPECT_EQ(call->request.headers, c.headers) << c.text;
    EXPECT_EQ(call->custom_protocol_ipc_blocked, c.blocked) << c.text;
  }
  // 4294967295 is 2^32 - 1, the largest id that fits; one more is refused as an invalid value.
  auto largest = read_posted_message(message_with("\"callback\":1", "\"callback\":4294967295"), "");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->request.callback, 4294967295u);
}

TEST(PostedMessage, MalformedMessagesNameWhatIsWrong) {
  // When several fields are missing, `cmd` is named first and `callback` next. A field of the
  // wrong type is reported before missing ones: `{"callback":"1"}` fails on the string although
  // `cmd` is absent too. A missing field is placed at the closing brace, column 11 for
  // `{"cmd":"a"}`. The valid message is 135 bytes long, so a NUL byte after it is at column 136.
  const std::pair<std::string, std::string> cases[] = {
      {"not json", "invalid literal at line 1 column 2"},
      {"", "unexpected end of input"},
      {message_with("", "") + " 1", "expected end of input"},
      {"[]", "invalid type: sequence, expected a call message at line 1 column 2"},
      {"\"text\"", "invalid type: string, expected a call message"},
      {R"({"cmd":"a"})", "missing field `callback` at line 1 column 11"},
      {"{\n\"cmd\":\"a\"\n}\n", "missing field `callback` at line 3 column 1"},
      {message_with(R"("cmd":"plugin:app|name",)", ""), "missing field `cmd`"},
      {message_with(R"("callback":1,)", ""), "missing field `callback`"},
      {message_with(R"("error":2,)", ""), "missing field `error`"},
      {message_with(R"("payload":{"a":[1]},)", ""), "missing field `payload`"},
      {message_with(R"(,"__SHELL_INVOKE_KEY__":"k3y")", ""), "missing field `__SHELL_INVOKE_KEY__`"},
      {R"({"__SHELL_INVOKE_KEY__":"k"})", "missing field `cmd`"},
      {R"({"callback":"1"})", "invalid type: string, expected u32 for field `callback`"},
      {message_with("\"callback\":1", "\"callback\":-1"),
       "invalid value: integer `-1`, expected u32 for field `callback`"},
      {message_with("\"error\":2", "\"error\":4294967296"),
       "invalid value: integer `4294967296`, expected u32 for field `error`"},
      {message_with("\"error\":2", "\"error\":2.5"),
       "invalid type: floating point `2.5`, expected u32 for field `error`"},
      {message_with(R"("cmd":"plugin:app|name")", R"("cmd":5)"),
       "invalid type: integer `5`, expected a string for field `cmd`"},
      {message_with(R"("k3y")", "null"),
       "invalid type: null, expected a string for field `__SHELL_INVOKE_KEY__`"},
      {message_with(R"({"headers":{"X-Extra":"v"}})", "[]"),
       "invalid type: sequence, expected an object for field `options`"},
      {message_with(R"({"X-Extra":"v"})", "null"),
       "invalid type: null, expected a map of header names to strings for field `headers`"},
      {message_with(R"("v")", "1"), "invalid type: integer `1`, expected a string for field `headers`, header `X-Extra`"},
      {message_with(R"("X-Extra")", R"("X Extra")"), "invalid HTTP header name in field `headers`"},
      {message_with(R"("v")", R"("a\nb")"), "invalid HTTP header value for header `X-Extra`"},
      {message_with(R"({"headers":{"X-Extra":"v"}})", R"({"customProtocolIpcBlocked":"yes"})"),
       "invalid type: string, expected a boolean for field `customProtocolIpcBlocked`"},
      {message_with(R"("cmd":"plugin:app|name",)", R"("cmd":"a","cmd":"b",)"), "duplicate field `cmd`"},
      {message_with(R"({"headers":{"X-Extra":"v"}})", R"({"headers":{},"headers":{}})"),
       "duplicate field `headers`"},
      {message_with(R"({"a":[1]})", std::string(129, '[') + std::string(129, ']')),
       "recursion limit exceeded"},
      {message_with("", "") + std::string("\0{\"cmd\":\"x\"}", 12),
       "syntax error while parsing value - invalid literal; expected end of input at line 1 column 136"},
  };
  for (const auto& [text, expected] : cases) {
    auto call = read_posted_message(text, std::string(kPage));
    ASSERT_FALSE(call) << text;
    // A row may give just the part of the message it cares about, so this looks for the expected
    // text inside the whole one.
    EXPECT_NE(call.error().message.find(expected), std::string::npos)
        << text << "\n  got: " << call.error().message << "\n  expected: " << expected;
  }
}

// A payload is bounded as an HTTP body is, and a payload nested too deep is refused with the
// text the HTTP transport gives for the same body, wherever the payload stands in the message.
TEST(PostedMessage, APayloadNestsAsDeepAsAnHttpBodyWithTheSameRefusal) {
  const auto nested = [](std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
  };
  // The first and the last payload are exactly at the bound. The object and the array around a
  // value of full depth each add one level and go over it. The line break in the fourth and the
  // brackets in a string in the fifth would upset a position or a depth that was counted
  // carelessly.
  const std::string payloads[] = {
      nested(kMaxPageJsonDepth),
      nested(kMaxPageJsonDepth + 1),
      nested(300),
      "{\"a\":\n" + nested(kMaxPageJsonDepth) + "}",
      "[\"[[[\"," + nested(kMaxPageJsonDepth, "1") + "]",
      nested(kMaxPageJsonDepth - 1, "{}"),
  };
  const std::pair<std::string_view, std::string_view> placements[] = {
      {R"("payload":{"a":[1]})", "\"payload\": "},
      {R"("payload":{"a":[1]},)", ""},  // the payload moved to the end of the message
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload.substr(0, 20) + "... of " + std::to_string(payload.size()) + " bytes");
    // The same call as the posted one, with ids and key in headers and the payload as the whole
    // body. Its outcome is the yardstick for both placements below.
    HttpRequest post{"POST", "http://ipc.localhost/plugin%3Aapp%7Cname",
                     {{"Content-Type", "application/json"}, {"Shell-Callback", "1"}, {"Shell-Error", "2"},
                      {"Shell-Invoke-Key", "k3y"}, {"Origin", "https://app.orlith.cloud"}},
                     payload};
    const auto over_http = read_ipc_request(std::move(post));
    // Null when the request was refused; over_http then holds the response whose body is the
    // refusal text.
    const auto* http_call = std::get_if<InvokeRequest>(&over_http);
    for (const auto& [member, replacement] : placements) {
      // The first placement swaps the payload where it stands, with an extra space before it. The
      // second has an empty replacement, which cuts the member out here.
      std::string text = message_with(member, std::string(replacement) + (replacement.empty() ? "" : payload));
      // Inserts before the closing brace of the message, so the payload becomes its last member.
      if (replacement.empty()) text.insert(text.size() - 1, ",\"payload\":" + payload);
      const auto posted = read_posted_message(text, std::string(kPage));
      if (http_call) {
        ASSERT_TRUE(posted) << posted.error().message;
        EXPECT_EQ(std::get<Json>(posted->request.body), std::get<Json>(http_call->body));
      } else {
        ASSERT_FALSE(posted);
        // The texts must be equal, so a position in them has to count from the first byte of the
        // payload and not from the start of the message.
        EXPECT_EQ(posted.error().message, std::get<HttpResponse>(over_http).body);
      }
    }
  }
  // Nesting past the bound outside the payload is named where it is in the message.
  const auto deep_option = read_posted_message(
      message_with(R"("options":{"headers":{"X-Extra":"v"}},)", "\"x\":" + nested(kMaxPageJsonDepth + 1) + ","),
      std::string(kPage));
  ASSERT_FALSE(deep_option);
  // 68 bytes come before `"x":`, which takes 4 more, so the first bracket is at column 73 and the
  // 129th at 73 + 128 = 201. The object around the message does not use up a level of the member's
  // value.
  EXPECT_EQ(deep_option.error().message, "recursion limit exceeded at line 1 column 201");
}

TEST(PostedMessage, TheIdsAndKeyOfAnUnreadableCallAreStillFound) {
  const std::string lone_surrogate = R"("payload":"\ud800")";
  const std::string too_big = R"("payload":1e999)";
  const std::string deep = "\"payload\":" + std::string(200, '[') + std::string(200, ']');
  // Three ways for the full read to fail inside the payload alone: a lone surrogate, a number too
  // large for a double and nesting that is too deep. The ids and the key around it are intact.
  for (const std::string& payload : {lone_surrogate, too_big, deep}) {
    const std::string text = message_with(R"("payload":{"a":[1]})", payload);
    ASSERT_FALSE(read_posted_message(text, std::string(kPage))) << text;
    // The text is scanned again from the start, because the failed read leaves nothing to take the
    // ids from.
    const auto call = salvage_posted_call(text);
    ASSERT_TRUE(call) << text;
    EXPECT_EQ(call->callback, 1u);
    EXPECT_EQ(call->error, 2u);
    EXPECT_EQ(call->invoke_key, "k3y");
  }
  // Skipped values keep their strings whole: brackets and quotes inside them do not count.
  const auto tricky = salvage_posted_call(
      R"({"payload":["}", "\"", {"error":9}], "callback" : 7 ,"error":8,"__SHELL_INVOKE_KEY__":"k"} )");
  ASSERT_TRUE(tricky);
  EXPECT_EQ(tricky->callback, 7u);
  // Ids count only as members of the outer object: the 9 belongs to an object inside the payload
  // and must not be taken for the error id.
  EXPECT_EQ(tricky->error, 8u);

  // Nothing is guessed: a missing, doubled or odd id or key, or text that is not one object.
  const std::string unreadable[] = {
      message_with(R"("callback":1,)", ""),
      message_with(R"("callback":1,)", R"("callback":1,"callback":3,)"),
      message_with(R"("callback":1,)", R"("callback":-1,)"),
      message_with(R"("callback":1,)", R"("callback":01,)"),
      message_with(R"("callback":1,)", R"("callback":4294967296,)"),
      message_with(R"("callback":1,)", R"("callback":"1",)"),
      message_with(R"("__SHELL_INVOKE_KEY__":"k3y")", R"("__SHELL_INVOKE_KEY__":"k\u0033y")"),
      message_with(R"("__SHELL_INVOKE_KEY__":"k3y")", R"("x":1)"),
      message_with(R"("payload":{"a":[1]})", R"("payload":{"a":[1})"),
      message_with(R"("payload":{"a":[1]})", R"("payload":"open)"),
      message_with("", "") + " trailing",
      "[1,2]",
      "",
      "{}",
  };
  for (const std::string& text : unreadable) EXPECT_FALSE(salvage_posted_call(text)) << text;
}

TEST(PostedMessage, JsonErrorScriptLogsTheMessageInThePage) {
  // These hold what could end a string literal, a line or a script element early: both kinds of
  // quote, a backslash, `</script>`, U+2028, U+2029 and a control character. The last one is not
  // valid UTF-8.
  const std::string messages[] = {
      "missing field `__SHELL_INVOKE_KEY__` at line 1 column 52",
      "quotes ' \" and \\ </script> \xE2\x80\xA8\xE2\x80\xA9 \x01 caf\xC3\xA9",
      "broken \xff\xfe UTF-8",
  };
  std::vector<std::string> scripts;
  for (const auto& message : messages) scripts.push_back(json_error_script(message));
  const auto results = test::evaluate_in_page(scripts);
  for (std::size_t i = 0; i < std::size(messages); ++i) {
    EXPECT_TRUE(test::is_inert_script_text(scripts[i])) << scripts[i];
    // The script may only log; a runCallback here would answer a call that could not be read.
    EXPECT_TRUE(results[i]["calls"].empty()) << test::brief(results[i]);
    const Json expected = Json("JSON error: " + messages[i]);
    // Broken UTF-8 arrives as U+FFFD; everything else unchanged.
    EXPECT_EQ(results[i]["errors"],
              Json::array({Json::parse(expected.dump(-1, ' ', false, Json::error_handler_t::replace))}));
  }
}

}  // namespace
}  // namespace orlith
