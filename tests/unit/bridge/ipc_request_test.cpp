/*
 * Checks how an HTTP request from the page becomes an invoke call and how an answer becomes an
 * HTTP response. Several tests start from one valid POST, change a header, the body or the method,
 * and hand it to read_ipc_request, which returns a variant: the call itself, or a finished
 * HttpResponse when there is nothing to run. Others cover command_key_from_url alone and the
 * responses built by ipc_answer_response and ipc_error_response. CORS headers are checked on
 * preflight, error and answer responses alike, because a page on another origin cannot read a
 * response without them.
 */
#include "bridge/ipc_request.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace orlith {
namespace {

using namespace std::literals;

HttpRequest valid_post() {
  return {"POST",
          "http://ipc.localhost/plugin%3Awindow%7Ctitle",
          {{"Content-Type", "application/json"},
           {"Shell-Callback", "11"},
           {"Shell-Error", "12"},
           {"Shell-Invoke-Key", "k3y"},
           {"Origin", "https://app.orlith.cloud"}},
          "{}"};
}

// One header changed: a value replaces it (under any spelling of its name), none removes it.
struct HeaderChange {
  std::string name;
  std::optional<std::string> value;
};

// Applies the changes in order to valid_post, so a test names just what differs. A replaced header
// is erased and appended, which moves it behind the others.
HttpRequest changed(std::vector<HeaderChange> changes, std::string body = "{}") {
  HttpRequest request = valid_post();
  request.body = std::move(body);
  for (const auto& change : changes) {
    // Each header is wrapped in a one-element list so that find_header itself decides whether the
    // names match. Changing "shell-callback" therefore drops "Shell-Callback" too, and the request
    // does not end up with both.
    std::erase_if(request.headers, [&](const auto& header) {
      return find_header(HeaderList{header}, change.name).has_value();
    });
    if (change.value) request.headers.emplace_back(change.name, *change.value);
  }
  return request;
}

std::string header(const HttpResponse& response, std::string_view name) {
  return std::string(find_header(response.headers, name).value_or("<none>"));
}

// Expose-Headers is what lets page script read Shell-Response in a cross-origin fetch; without it
// the browser hides the header.
void expect_cors(const HttpResponse& response) {
  EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Shell-Response");
}

// RawBody has no equality of its own.
std::string describe(const InvokeBody& body) {
  // The prefix keeps the two kinds apart: RawBody{"{}"} gives "raw {}" while an empty JSON object
  // gives "json {}".
  if (const auto* raw = std::get_if<RawBody>(&body)) return "raw " + raw->bytes;
  return "json " + std::get<Json>(body).dump();
}

// Null when the request was answered with a response instead. The pointer leads into result, so
// the variant has to outlive it; the tests keep it in a named local.
const InvokeRequest* call_of(const std::variant<InvokeRequest, HttpResponse>& result) {
  return std::get_if<InvokeRequest>(&result);
}

TEST(IpcRequest, ValidPostBecomesTheCallWithEveryHeader) {
  const HttpRequest request = valid_post();
  const auto result = read_ipc_request(request);
  const InvokeRequest* call = call_of(result);
  ASSERT_NE(call, nullptr);
  // The %3A and %7C of the path decode to ':' and '|'.
  EXPECT_EQ(call->command, "plugin:window|title");
  EXPECT_EQ(call->callback, 11u);
  EXPECT_EQ(call->error, 12u);
  // The call's url comes from the Origin header, not from the address the request was sent to.
  EXPECT_EQ(call->url, "https://app.orlith.cloud");
  EXPECT_EQ(call->invoke_key, "k3y");
  EXPECT_EQ(std::get<Json>(call->body), Json::object());
  EXPECT_EQ(call->headers, request.headers);
}

TEST(IpcRequest, UnreadableRequestsAnswer500WithTheFirstFailureInOrder) {
  struct Case {
    std::vector<HeaderChange> changes;
    std::string body;
    std::string message;
  };
  // The 129th bracket is where the reader stops, hence column 129 in the last row.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  // Rows that spoil two things fix the order of the checks: content type syntax, invoke key,
  // origin, callback id, error id, then the body. A well-formed but unsupported type such as
  // text/plain is reported in that last step, so a missing Shell-Error wins over it. Values with
  // control or non-ASCII bytes fail as "must be a string", before the complaint about a bad number
  // or URL.
  const Case cases[] = {
      {{{"Content-Type", "json"}, {"Shell-Invoke-Key", {}}}, "{}", "unknown content type"},
      {{{"Content-Type", "application/json;"}}, "{}", "unknown content type"},
      {{{"Content-Type", "application/json; charset"}}, "{}", "unknown content type"},
      {{{"Content-Type", "application/json x"}}, "{}", "unknown content type"},
      {{{"Content-Type", "text/plain; a=\"open"}}, "{}", "unknown content type"},
      {{{"Content-Type", "/json"}}, "{}", "unknown content type"},
      {{{"Shell-Invoke-Key", {}}, {"Origin", {}}}, "{}", "missing Shell-Invoke-Key header"},
      {{{"Shell-Invoke-Key", "k\x01y"}}, "{}", "Shell invoke key header value must be a string"},
      {{{"Shell-Invoke-Key", "k\xC3\xA9y"}}, "{}", "Shell invoke key header value must be a string"},
      {{{"Origin", {}}, {"Shell-Callback", {}}}, "{}", "missing Origin header"},
      {{{"Origin", "https://app.orlith.cloud\x7f"}}, "{}", "Origin header value must be a string"},
      {{{"Origin", "null"}}, "{}", "Origin header is not a valid URL"},
      {{{"Origin", "app.orlith.cloud"}}, "{}", "Origin header is not a valid URL"},
      {{{"Shell-Callback", {}}, {"Shell-Error", {}}}, "{}", "missing Shell-Callback header"},
      {{{"Shell-Callback", "7\n"}}, "{}", "Shell callback header value must be a string"},
      {{{"Shell-Error", {}}}, "{}", "missing Shell-Error header"},
      {{{"Shell-Error", "\x80"}}, "{}", "Shell error header value must be a string"},
      {{{"Shell-Error", "-7"}}, "{}", "Shell error header value must be a numeric string"},
      {{{"Content-Type", "text/plain"}, {"Shell-Error", {}}}, "", "missing Shell-Error header"},
      {{{"Content-Type", "text/plain"}}, "", "content type text/plain is not implemented"},
      {{{"Content-Type", " Text/HTML; q=1 "}}, "", "content type Text/HTML; q=1 is not implemented"},
      {{}, deep, "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& c : cases) {
    const auto result = read_ipc_request(changed(c.changes, c.body));
    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_NE(response, nullptr) << c.message;
    EXPECT_EQ(response->status, 500);
    EXPECT_EQ(response->body, c.message);
    EXPECT_EQ(header(*response, "Content-Type"), "text/plain");
    // Shell-Response carries the outcome of a command; a request that did not become a call has
    // none.
    EXPECT_EQ(header(*response, "Shell-Response"), "<none>");
    expect_cors(*response);
  }
  // The JSON reader's own message, with its position.
  const auto result = read_ipc_request(changed({}, "{\"a\":}"));
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(result));
  // The closing brace is byte 6 of {"a":}. Just the end of the message is compared, so the wording
  // before it may change.
  EXPECT_TRUE(std::get<HttpResponse>(result).body.ends_with("at line 1 column 6"))
      << std::get<HttpResponse>(result).body;
}

TEST(IpcRequest, CallbackIdsAreUnsigned32BitDecimals) {
  // One leading plus and leading zeros are accepted; a minus, blanks, hex, fractions and exponents
  // are not. The edge is 2^32 - 1 = 4294967295: one more must fail rather than wrap to 0, and the
  // twenty-digit value overflows 64 bits as well.
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"+7", 7},       {"7", 7},           {"007", 7},         {"0", 0},
      {"4294967295", 4294967295u},         {"-7", {}},         {"4294967296", {}},
      {"", {}},        {"+", {}},          {"++7", {}},        {"+-7", {}},
      {" 7", {}},      {"7 ", {}},         {"7\t", {}},        {"0x7", {}},
      {"7.0", {}},     {"1e3", {}},        {"99999999999999999999", {}},
  };
  for (const auto& [value, id] : cases) {
    // The lower-case name also shows that the lookup ignores case.
    const auto result = read_ipc_request(changed({{"shell-callback", value}}));
    if (id) {
      ASSERT_NE(call_of(result), nullptr) << value;
      EXPECT_EQ(call_of(result)->callback, *id);
    } else {
      ASSERT_TRUE(std::holds_alternative<HttpResponse>(result)) << value;
      EXPECT_EQ(std::get<HttpResponse>(result).body,
                "Shell callback header value must be a numeric string") << value;
    }
  }
}

TEST(IpcRequest, ContentTypeChoosesTheBody) {
  struct Case {
    std::optional<std::string> content_type;  // none: no header at all
    std::string body;
    InvokeBody expected;
  };
  // An empty JSON body counts as {} while the text null stays null. JSON is recognised whatever
  // the case, outer blanks or parameters of the type. The s suffix keeps the bytes after the NUL
  // in "a\0b", which a plain literal would lose.
  const Case cases[] = {
      {{}, "", RawBody{""}},
      {{}, "a\0b"s, RawBody{"a\0b"s}},
      {"application/octet-stream", "{}", RawBody{"{}"}},
      {"appl\xC3\xA9", "x", RawBody{"x"}},  // not visible ASCII: taken as octet-stream
      {"application/json", "", Json::object()},
      {"application/json", "null", Json(nullptr)},
      {"application/json", " [1, \"\xC3\xA9\"] ", Json::array({1, "\xC3\xA9"})},
      {"application/json; charset=utf-8", "{\"a\":1}", Json{{"a", 1}}},
      {"Application/JSON ;charset=\"utf-8\"", "2", Json(2)},
      {"\tapplication/json\t", "true", Json(true)},
  };
  for (const auto& c : cases) {
    // With no content type the optional is empty, so changed removes the header rather than
    // sending an empty one.
    const auto result = read_ipc_request(changed({{"Content-Type", c.content_type}}, c.body));
    ASSERT_NE(call_of(result), nullptr) << c.content_type.value_or("<none>");
    EXPECT_EQ(describe(call_of(result)->body), describe(c.expected)) << c.content_type.value_or("<none>");
  }
}

TEST(IpcRequest, CommandKeyIsThePathPercentDecoded) {
  // Query and fragment are not part of the key, and one leading slash is dropped, so "//a" gives
  // "/a". Broken escapes such as %zz stay as written. Decoded bytes that are not UTF-8 become
  // U+FFFD: %E2%82 begins a valid sequence and gives one, whereas A0 cannot follow ED, so
  // %ED%A0%80 gives three. The literal before "a" is split because \xBDa would be read as a single
  // hex escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://ipc.localhost/plugin%3Aapp%7Cname", "plugin:app|name"},
      {"ipc://localhost/plugin%3Aapp%7Cname", "plugin:app|name"},
      {"http://ipc.localhost/plugin:app|name?x=%41#f", "plugin:app|name"},
      {"http://ipc.localhost/plugin%3Aapp%7Cname#frag", "plugin:app|name"},
      {"http://ipc.localhost/", ""},
      {"http://ipc.localhost", ""},
      {"http://ipc.localhost?plugin", ""},
      {"http://ipc.localhost//a", "/a"},
      {"http://ipc.localhost/a%2Fb%25", "a/b%"},
      {"http://ipc.localhost/%zz%4%", "%zz%4%"},
      {"http://ipc.localhost/%C3%A9%f0%9f%98%80", "\xC3\xA9\xF0\x9F\x98\x80"},
      {"http://ipc.localhost/%FFa", "\xEF\xBF\xBD" "a"},
      {"http://ipc.localhost/%E2%82", "\xEF\xBF\xBD"},  // a truncated sequence is one U+FFFD
      {"http://ipc.localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"http://ipc.localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"http://ipc.localhost/%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"http://ipc.localhost/%00", "\0"sv},
  };
  for (const auto& [url, key] : cases) EXPECT_EQ(command_key_from_url(url), key) << url;
}

TEST(IpcRequest, MethodsOtherThanPostAreAnsweredAtOnce) {
  HttpRequest options = valid_post();
  options.method = "OPTIONS";
  // If the request were read as a call, std::get would throw and fail the test. The result is held
  // by value, so nothing refers to the temporary variant.
  const auto preflight = std::get<HttpResponse>(read_ipc_request(options));
  EXPECT_EQ(preflight.status, 200);
  EXPECT_EQ(preflight.body, "");
  EXPECT_EQ(header(preflight, "Access-Control-Allow-Headers"), "*");
  expect_cors(preflight);

  // The rest of the request is valid, so the method alone decides. Lower-case "post" is refused
  // because HTTP method names are case-sensitive.
  for (const char* method : {"GET", "PUT", "post", ""}) {
    HttpRequest request = valid_post();
    request.method = method;
    const auto result = read_ipc_request(request);
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(result)) << method;
    const auto& response = std::get<HttpResponse>(result);
    EXPECT_EQ(response.status, 405);
    EXPECT_EQ(response.body, "only POST and OPTIONS are allowed");
    EXPECT_EQ(header(response, "Content-Type"), "text/plain");
    expect_cors(response);
  }
}

TEST(IpcRequest, AnswersCarryOutcomeTypeAndBody) {
  struct Case {
    InvokeAnswer answer;
    std::string outcome;
    std::string content_type;
    std::string body;
  };
  // A Failure also travels with status 200; Shell-Response tells it from a success. Its value is
  // written as JSON, so a plain string gains quotes, while JsonSuccess text and RawSuccess bytes
  // go out unchanged, NUL included.
  const Case cases[] = {
      {JsonSuccess{R"({"a":[1,2]})"}, "ok", "application/json", R"({"a":[1,2]})"},
      {JsonSuccess{"null"}, "ok", "application/json", "null"},
      {RawSuccess{"\0\xff"s}, "ok", "application/octet-stream", "\0\xff"s},
      {RawSuccess{""}, "ok", "application/octet-stream", ""},
      {Failure{"Command x not allowed by ACL"}, "error", "application/json",
       R"("Command x not allowed by ACL")"},
      {Failure{Json{{"code", 3}}}, "error", "application/json", R"({"code":3})"},
      {Failure{"caf\xC3\xA9"}, "error", "application/json", "\"caf\xC3\xA9\""},
  };
  for (const auto& c : cases) {
    const HttpResponse response = ipc_answer_response(c.answer);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header(response, "Shell-Response"), c.outcome);
    EXPECT_EQ(header(response, "Content-Type"), c.content_type);
    EXPECT_EQ(response.body, c.body);
    expect_cors(response);
  }
  // Unlike a Failure, this message goes out as plain text without quotes and with status 500.
  const HttpResponse no_webview = ipc_error_response("failed to acquire webview reference");
  EXPECT_EQ(no_webview.status, 500);
  EXPECT_EQ(no_webview.body, "failed to acquire webview reference");
  EXPECT_EQ(header(no_webview, "Content-Type"), "text/plain");
  expect_cors(no_webview);
}

}  // namespace
}  // namespace orlith
