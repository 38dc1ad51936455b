// The WebView2 binding against a stand-in runtime, under Wine: what the shell hands the runtime
// (profile folder, browser arguments, settings, scripts, schemes), how it answers the page's
// scheme requests, messages, navigations and key presses, how the web view follows its window,
// and that nothing of the runtime is left alive once the web views and the engine are gone.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backend_test_support.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_menus.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_web_engine.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "recording_sink.hpp"
#include "runtime_double/runtime_double.hpp"

namespace orlith::win32 {
namespace {

using testing::DoubleWebView;
using testing::HeldKeys;
using testing::pump_messages;
using testing::RuntimeDouble;

// What the web view reports to the shell; scheme requests are answered as `answer` says.
struct RecordingWebSink final : WebViewEventSink {
  // AtOnce responds inside the callback, Later parks the responder in `waiting` for the test to
  // use, and Drop calls drop() so that no answer is ever put.
  enum class Answer { AtOnce, Later, Drop };
  Answer answer = Answer::AtOnce;
  HttpResponse response{.status = 200, .headers = {{"Content-Type", "application/json"}}, .body = "{}"};
  std::vector<std::pair<std::string, HttpRequest>> requests;
  // Responders kept here stay alive until the test clears the list; letting one go unanswered is
  // itself a case, which ends the request with an error.
  std::vector<std::shared_ptr<SchemeResponder>> waiting;
  std::vector<std::pair<std::string, std::string>> messages;  // text, page URL
  std::vector<std::string> navigations;
  bool allow_navigation = true;
  std::vector<std::string> loads;

  // The request is recorded before the answer is chosen, so a test finds it in `requests`
  // whichever way it is answered.
  void on_scheme_request(const std::string& scheme, HttpRequest request,
                         std::shared_ptr<SchemeResponder> responder) override {
    requests.emplace_back(scheme, std::move(request));
    switch (answer) {
      case Answer::AtOnce: responder->respond(response); break;
      case Answer::Later: waiting.push_back(std::move(responder)); break;
      case Answer::Drop: responder->drop(); break;
    }
  }
  void on_web_message(std::string_view text, const std::string& page_url) override {
    messages.emplace_back(text, page_url);
  }
  // The URL is recorded before the verdict is returned, so a refused navigation still shows up in
  // `navigations`, though not in `loads` or `documents`.
  bool on_navigation_starting(const std::string& url) override {
    navigations.push_back(url);
    // Runs while the runtime is still inside its navigation event, which lets a test act at the
    // moment the old document is about to leave.
    if (while_starting) while_starting();
    return allow_navigation;
  }
  // Empty unless a test sets it, hence the check before the call.
  std::function<void()> while_starting;
  void on_page_load(const std::string& url) override { loads.push_back(url); }
  void on_document_started(const std::string& url) override { documents.push_back(url); }
  std::vector<std::string> documents;
};

// The headers every call of the bridge's carries, as far as the binding looks at them.
const testing::DoubleHeaders kFromThePage{{L"Origin", L"https://app.orlith.cloud"}};

WindowAttributes plain_window() {
  WindowAttributes attributes;
  attributes.label = "main";
  attributes.title = "binding";
  attributes.class_name = "Shell Window";
  attributes.width = 640;
  attributes.height = 480;
  return attributes;
}

WebViewAttributes page(std::string data_directory) {
  return WebViewAttributes{
      .label = "main",
      .url = "https://app.orlith.cloud/login",
      .data_directory = std::move(data_directory),
      .browser_args = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection",
      .settings = {},
      .schemes = {"shell", "ipc"},
      .scripts = {{"mainFrameOnly();", true}, {"everyFrame();", false}},
  };
}

// Each test gets a fresh runtime double, loop, engine and sinks. Tests normally call open(), act
// through the returned WebView or through runtime_page(), pump the loop for what is deferred, and
// compare what the double and the sinks recorded.
class Wv2BindingTest : public ::testing::Test {
 protected:
  // The leak check sits in the destructor so that it runs after every test body, including one
  // that an ASSERT ended early. It has to empty the members by hand, because they would otherwise
  // be destroyed only after this body, too late for the counts.
  ~Wv2BindingTest() override {
    // Web views first, then the engine with its environments; nothing of the runtime remains.
    views.clear();
    windows.clear();
    // The engine holds the environments, so counting before this reset would find them still
    // alive.
    engine.reset();
    // Work already queued on the loop may still hold runtime objects; it gets its turn before the
    // counts are read.
    pump_messages();
    EXPECT_EQ(RuntimeDouble::live_objects(), 0);
    EXPECT_EQ(RuntimeDouble::held_handlers(), 0);
  }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a function that returns
  // void. The returned reference stays good when more windows are opened: the vector moves its
  // pointers, not the windows.
  Win32NativeWindow& open_window() {
    auto window = system.create_window(plain_window(), window_sink);
    EXPECT_TRUE(window) << (window ? "" : window.error().message);
    // Ownership goes from the result to the vector in one step; release() keeps the two from both
    // deleting the window. The cast is unchecked and relies on this window system making
    // Win32NativeWindow objects.
    windows.emplace_back(static_cast<Win32NativeWindow*>(window->release()));
    pump_messages();
    return *windows.back();
  }

  // A web view in a new window, navigated to its page as the shell does; the page is the
  // stand-in's last web view.
  WebView& open(const WebViewAttributes& attributes) {
    // The window is made as part of this call, so after open() `windows.back()` is the window of
    // `views.back()`. Several tests depend on that pairing.
    auto view = engine->create_webview(open_window(), attributes, sink);
    EXPECT_TRUE(view) << (view ? "" : view.error().message);
    views.push_back(std::move(*view));
    // Creating the web view does not load the page; this call does, so the sink has already seen
    // one navigation and one load by the time open() returns. Tests that count their own must
    // clear the lists first.
    views.back()->navigate(attributes.url);
    pump_messages();
    return *views.back();
  }

  // Needs at least one web view made. It is looked up anew on each call, so after a browser
  // restart it gives the new web view, while a reference taken earlier still names the old one.
  DoubleWebView& runtime_page() { return *runtime.webviews().back(); }

  // Declaration order matters: members are destroyed in reverse, so the runtime, the loop and the
  // sinks outlive the engine, windows and web views that were given references to them.
  RuntimeDouble runtime;
  Win32EventLoop loop;
  Win32WindowSystem system{loop, nullptr};
  testing::RecordingSink window_sink;
  RecordingWebSink sink;
  // Held by pointer so that the destructor can end the engine before counting. The loader passed
  // in is what leads the engine to the double instead of an installed runtime.
  std::unique_ptr<Win32WebEngine> engine = std::make_unique<Win32WebEngine>(loop, runtime.loader());
  std::vector<std::unique_ptr<Win32NativeWindow>> windows;
  std::vector<std::unique_ptr<WebView>> views;
};

TEST_F(Wv2BindingTest, TheRuntimeGetsTheProfileArgumentsSettingsScriptsAndSchemes) {
  WebViewAttributes attributes = page("C:\\profiles\\one");
  attributes.user_agent = "Orlith-Test/1";
  // Changed from the default in `page()`, so the checks below can tell a setting that was passed
  // on from one that was left alone.
  attributes.settings.zoom_control = true;
  open(attributes);

  // ASSERT, because front() on an empty list would be undefined.
  ASSERT_EQ(runtime.environment_requests().size(), 1u);
  const auto& environment = runtime.environment_requests().front();
  EXPECT_EQ(environment.browser_folder, L"");  // the installed runtime, as the loader finds it
  EXPECT_EQ(environment.user_data_folder, L"C:\\profiles\\one");
  EXPECT_TRUE(environment.had_options);
  EXPECT_EQ(environment.browser_arguments, L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
  EXPECT_EQ(environment.target_version, L"86.0.616.0");

  DoubleWebView& runtime_view = runtime_page();
  // Nothing in the attributes asks for these two, so this pins the defaults: no status bar and no
  // developer tools unless the shell wants them.
  EXPECT_FALSE(runtime_view.settings().status_bar);
  EXPECT_FALSE(runtime_view.settings().dev_tools);
  EXPECT_TRUE(runtime_view.settings().zoom_control);
  EXPECT_TRUE(runtime_view.settings().scripts);
  EXPECT_TRUE(runtime_view.settings().web_messages);
  EXPECT_EQ(runtime_view.settings().user_agent, L"Orlith-Test/1");

  // The page's ipc object first, then the shell's scripts in order, the main-frame ones kept
  // out of other frames.
  const auto& scripts = runtime_view.document_scripts();
  // One script of the binding's own plus the two from `page()`; the indexes below rely on this
  // count.
  ASSERT_EQ(scripts.size(), 3u);
  // Looks for fragments rather than the whole text, so the bridge script can be reworded as long
  // as it still uses the runtime's message channel and defines `ipc`.
  EXPECT_NE(scripts[0].find(L"window.chrome.webview"), std::wstring::npos) << to_utf8(scripts[0]);
  EXPECT_NE(scripts[0].find(L"'ipc'"), std::wstring::npos) << to_utf8(scripts[0]);
  // The line breaks around the body are part of the contract: a script that ends in a line comment
  // would otherwise swallow the closing brace.
  EXPECT_EQ(scripts[1], L"if (window.top === window) {\nmainFrameOnly();\n}");
  EXPECT_EQ(scripts[2], L"everyFrame();");

  using Filter = std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>;
  EXPECT_EQ(runtime_view.resource_filters(),
            (std::vector<Filter>{{L"http://shell.localhost/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL},
                                 {L"http://ipc.localhost/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL}}));

  // The first navigation is asked of the shell like any other, and its load reported; the
  // scripts were in before it.
  EXPECT_EQ(runtime_view.navigations(), (std::vector<std::wstring>{L"https://app.orlith.cloud/login"}));
  // Exactly one entry: navigate() must not ask the shell once itself and then again through the
  // runtime's event.
  EXPECT_EQ(sink.navigations, (std::vector<std::string>{"https://app.orlith.cloud/login"}));
  EXPECT_EQ(sink.loads, (std::vector<std::string>{"https://app.orlith.cloud/login"}));
  EXPECT_EQ(views.back()->url(), "https://app.orlith.cloud/login");
}

TEST_F(Wv2BindingTest, WhereTheRuntimeCanTheFiltersCoverEverySourceOfRequests) {
  // A service worker of the site would otherwise send a call, with its key, to the network.
  runtime.offers_request_sources = true;
  // The flag has to be set before this, since the filters are registered while the web view is
  // being set up.
  open(page("C:\\profiles\\one"));
  EXPECT_EQ(runtime_page().resource_filters().size(), 2u);
  EXPECT_EQ(runtime_page().resource_filter_sources(),
            std::vector<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(2, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL));
  // An older runtime has the plain filter only.
  runtime.offers_request_sources = false;
  // A different profile folder, so this web view gets an environment of its own, made after the
  // flag was cleared, instead of sharing the first one.
  open(page("C:\\profiles\\two"));
  EXPECT_EQ(runtime_page().resource_filter_sources(),
            std::vector<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS>(2, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT));
}

TEST_F(Wv2BindingTest, ABrowserThatEndsIsStartedAgainWithThePageABoundedNumberOfTimes) {
  open(page("C:\\profiles\\one"));
  // Moves off the page the web view was opened with. Without this step, a restart that went back
  // to the original address instead of the current one would pass unnoticed.
  runtime_page().page_navigates(L"https://app.orlith.cloud/orders");
  for (int restart = 1; restart <= Wv2WebView::kBrowserRestarts; ++restart) {
    // Ends the newest browser each round, as runtime_page() is asked again; the loop then gets its
    // turn before the result is counted.
    runtime_page().browser_exits();
    pump_messages();
    // A new environment and web view, set up as the first, back on the page the user was on.
    ASSERT_EQ(runtime.webviews().size(), static_cast<std::size_t>(restart + 1));
    // The double also counts the ended ones, so after the first restart there are two environments
    // and two web views, after the second three of each.
    EXPECT_EQ(runtime.environments_created(), restart + 1);
    DoubleWebView& again = runtime_page();
    // The first web view has ended but the double still keeps its record, which serves as the
    // measure of a complete setup.
    EXPECT_EQ(again.document_scripts().size(), runtime.webviews().front()->document_scripts().size());
    EXPECT_EQ(again.resource_filters().size(), 2u);
    // A single navigation, straight to the orders page: the login page is not loaded again on the
    // way.
    EXPECT_EQ(again.navigations(), std::vector<std::wstring>{L"https://app.orlith.cloud/orders"});
  }
  // One that keeps ending is let go: the page is gone, nothing is made again.
  runtime_page().browser_exits();
  pump_messages();
  // The same count as after the last allowed restart, so the extra exit made nothing.
  EXPECT_EQ(runtime.webviews().size(), static_cast<std::size_t>(Wv2WebView::kBrowserRestarts + 1));
  // The shell's WebView object outlives its page; with nothing behind it, it reports empty bounds
  // instead of failing.
  EXPECT_EQ(views.back()->bounds().size.width, 0u);
}

TEST_F(Wv2BindingTest, ARendererThatKeepsEndingIsReloadedABoundedNumberOfTimes) {
  open(page("C:\\profiles\\one"));
  // The loop includes its upper limit on purpose: it ends the renderer once more than the allowed
  // number of reloads, and that last exit must not cause another. The limit is per minute, so the
  // exits are fired without pausing.
  for (std::size_t exits = 0; exits <= Wv2WebView::kRendererReloadsPerMinute; ++exits) runtime_page().renderer_exits();
  EXPECT_EQ(runtime_page().reloads(), static_cast<int>(Wv2WebView::kRendererReloadsPerMinute));
}

TEST_F(Wv2BindingTest, AControllerTheRuntimeFailsToMakeIsTriedAgainWithANewEnvironment) {
  // One queued result, used up by the first attempt; the second attempt then succeeds.
  runtime.next_controller_results = {E_FAIL};
  open(page("C:\\profiles\\one"));
  // The retry starts from a new environment rather than asking the first one again, which is why
  // two are counted while just one web view exists.
  EXPECT_EQ(runtime.environments_created(), 2);
  EXPECT_EQ(runtime.webviews().size(), 1u);
}

TEST_F(Wv2BindingTest, AControllerInAWrongStateIsNotTriedAgain) {
  // The second result would let a retry succeed, so the failure seen below proves that no second
  // attempt was made.
  runtime.next_controller_results = {HRESULT_FROM_WIN32(ERROR_INVALID_STATE), S_OK};
  // Calls the engine directly because open() expects success.
  auto view = engine->create_webview(open_window(), page("C:\\profiles\\one"), sink);
  ASSERT_FALSE(view);
  EXPECT_EQ(runtime.environments_created(), 1);
  // Drops the result that the single attempt left unused.
  runtime.next_controller_results.clear();
}

TEST_F(Wv2BindingTest, WebViewsShareTheEnvironmentOfTheirProfileFolder) {
  open(page("C:\\profiles\\one"));
  open(page("C:\\profiles\\one"));
  open(page("C:\\profiles\\two"));
  // Three web views but two environments: the first two share the one for their common folder, and
  // the third, with another folder, gets its own.
  EXPECT_EQ(runtime.environments_created(), 2);
  EXPECT_EQ(runtime.webviews().size(), 3u);
  ASSERT_EQ(runtime.environment_requests().size(), 2u);
  EXPECT_EQ(runtime.environment_requests()[1].user_data_folder, L"C:\\profiles\\two");
}

TEST_F(Wv2BindingTest, AnEmptyPageIsNotNavigatedTo) {
  WebViewAttributes attributes = page("C:\\profiles\\one");
  // open() still calls navigate() with this address, so it is navigate() that must recognise the
  // blank page and leave the runtime alone.
  attributes.url = "about:blank";
  open(attributes);
  EXPECT_TRUE(runtime_page().navigations().empty());
  EXPECT_TRUE(sink.loads.empty());
}

TEST_F(Wv2BindingTest, ASchemeRequestReachesTheShellWholeAndItsAnswerReachesThePage) {
  open(page("C:\\profiles\\one"));
  // The length is given because the text holds a zero byte, where a plain C string would end:
  // seven characters of JSON, the zero and 0xFF make nine.
  const std::string body("{\"a\":1}\0\xff", 9);  // bytes, not text
  // The last header carries a line break followed by what looks like a header of its own. The body
  // ends in a zero byte, so a length taken from a C string would lose one of its nine bytes.
  sink.response = {.status = 200,
                   .headers = {{"Content-Type", "application/json"},
                               {"Shell-Response", "ok"},
                               {"X-Broken", "a\r\nSet-Cookie: stolen=1"}},
                   .body = std::string("\"answer\"\0", 9)};
  const auto& exchange = runtime_page().request(
      L"POST", L"http://ipc.localhost/plugin%3Aapp%7Cversion",
      {{L"Content-Type", L"application/json"}, {L"Shell-Callback", L"1"}, {L"Origin", L"https://app.orlith.cloud"}},
      body);

  ASSERT_EQ(sink.requests.size(), 1u);
  const auto& [scheme, request] = sink.requests.front();
  EXPECT_EQ(scheme, "ipc");
  EXPECT_EQ(request.method, "POST");
  // The escapes %3A and %7C arrive undecoded; turning them back into characters is left to the
  // shell.
  EXPECT_EQ(request.url, "http://ipc.localhost/plugin%3Aapp%7Cversion");
  // Compared as a list, so the order and the spelling of the names must survive too.
  EXPECT_EQ(request.headers, (HeaderList{{"Content-Type", "application/json"},
                                         {"Shell-Callback", "1"},
                                         {"Origin", "https://app.orlith.cloud"}}));
  EXPECT_EQ(request.body, body);

  // Answered inside the event: no deferral, exactly one response; a header that would break
  // its line is left out rather than let it add one of its own.
  EXPECT_TRUE(exchange.completed);
  EXPECT_FALSE(exchange.deferred);
  EXPECT_EQ(exchange.responses_put, 1);
  ASSERT_TRUE(exchange.response);
  EXPECT_EQ(exchange.response->status, 200);
  EXPECT_EQ(exchange.response->reason, L"OK");
  // Lines are joined by CR LF with none after the last. X-Broken is missing as a whole, not cut at
  // its line break.
  EXPECT_EQ(exchange.response->headers, L"Content-Type: application/json\r\nShell-Response: ok");
  EXPECT_EQ(exchange.response->body, std::string("\"answer\"\0", 9));

  // The shell's own scheme too; a URL outside the filters never reaches the shell.
  runtime_page().request(L"GET", L"http://shell.localhost/index.html", {}, "");
  runtime_page().request(L"GET", L"https://app.orlith.cloud/logo.png", {}, "");
  // Two and not three: the ipc call above and the shell page, while the logo's address matches
  // neither filter.
  ASSERT_EQ(sink.requests.size(), 2u);
  EXPECT_EQ(sink.requests[1].first, "shell");
  // An empty body is fine for a GET; it is a POST to ipc without its body that is turned away, as
  // a later test shows.
  EXPECT_EQ(sink.requests[1].second.body, "");
}

TEST_F(Wv2BindingTest, AnAnswerGivenLaterGoesThroughADeferralExactlyOnce) {
  open(page("C:\\profiles\\one"));
  sink.answer = RecordingWebSink::Answer::Later;
  const auto& exchange = runtime_page().request(L"POST", L"http://ipc.localhost/x", kFromThePage, "{}");
  ASSERT_EQ(sink.waiting.size(), 1u);
  // The callback returned without an answer, so the binding must have taken a deferral; without
  // one, the runtime would carry on as soon as the event ended.
  EXPECT_TRUE(exchange.deferred);
  EXPECT_FALSE(exchange.completed);

  pump_messages();
  // The first answer is the one that counts. The second respond() and the drop() after it must
  // change nothing, so the status stays 500 and one response is put.
  sink.waiting.front()->respond({.status = 500, .headers = {{"Content-Type", "text/plain"}}, .body = "late"});
  sink.waiting.front()->respond({.status = 200, .headers = {}, .body = "twice"});
  sink.waiting.front()->drop();
  EXPECT_TRUE(exchange.completed);
  EXPECT_EQ(exchange.responses_put, 1);
  ASSERT_TRUE(exchange.response);
  EXPECT_EQ(exchange.response->status, 500);
  EXPECT_EQ(exchange.response->reason, L"Internal Server Error");
  EXPECT_EQ(exchange.response->headers, L"Content-Type: text/plain");
  EXPECT_EQ(exchange.response->body, "late");
  // The sink is destroyed after the fixture's destructor has counted, so whatever a responder kept
  // here still held would show up as alive.
  sink.waiting.clear();
}

TEST_F(Wv2BindingTest, ADroppedRequestStaysOpenUntilTheWebViewGoes) {
  open(page("C:\\profiles\\one"));
  sink.answer = RecordingWebSink::Answer::Drop;
  const auto& exchange = runtime_page().request(L"POST", L"http://ipc.localhost/x", kFromThePage, "{}");
  pump_messages();
  // Dropping is not answering: the deferral is taken but not completed, so the page's call stays
  // pending instead of failing.
  EXPECT_TRUE(exchange.deferred);
  EXPECT_FALSE(exchange.completed);
  EXPECT_EQ(exchange.responses_put, 0);
  // The fixture then checks that closing the web view let go of the held request.
}

TEST_F(Wv2BindingTest, HeldRequestsAreBoundedAndNoneIsLeftToTheNetwork) {
  open(page("C:\\profiles\\one"));
  sink.answer = RecordingWebSink::Answer::Drop;
  // Keeps pointers into the double, which relies on its exchanges staying in place while more
  // requests are added.
  std::vector<const testing::DoubleExchange*> held;
  // Includes the upper limit, so it makes kMaxHeld + 1 requests: one more than may be held, enough
  // to push out the first and no other.
  for (std::size_t i = 0; i <= UnansweredRequests::kMaxHeld; ++i)
    held.push_back(&runtime_page().request(L"POST", L"http://ipc.localhost/x", kFromThePage, "{}"));
  // One past the bound: the oldest ends with an error of the shell's, the rest stay open.
  ASSERT_TRUE(held.front()->completed);
  ASSERT_TRUE(held.front()->response);
  EXPECT_EQ(held.front()->response->status, 500);
  EXPECT_EQ(held.front()->response->body, "too many requests of this page are left unanswered");
  // The second request is now the oldest one held; it being open shows that a single request was
  // ended to make room.
  EXPECT_FALSE(held[1]->completed);
  EXPECT_FALSE(held.back()->completed);

  // A responder let go of without an answer answers with an error, never with nothing.
  sink.answer = RecordingWebSink::Answer::Later;
  const auto& forgotten = runtime_page().request(L"POST", L"http://ipc.localhost/y", kFromThePage, "{}");
  // Clearing the list lets go of the last responder without respond() or drop() being called,
  // which must end the exchange at once, with no pumping.
  sink.waiting.clear();
  EXPECT_TRUE(forgotten.completed);
  ASSERT_TRUE(forgotten.response);
  EXPECT_EQ(forgotten.response->status, 500);
  EXPECT_EQ(forgotten.response->body, "the shell did not answer this request");
}

TEST_F(Wv2BindingTest, ACallTheRuntimeDidNotHandOverWholeIsSentAgainByMessage) {
  open(page("C:\\profiles\\one"));
  const testing::DoubleHeaders typed{{L"Origin", L"https://app.orlith.cloud"}, {L"Content-Type", L"application/json"}};
  const testing::DoubleHeaders no_origin{{L"Content-Type", L"application/json"}};
  // Two ways for a call to arrive incomplete: the origin is there but the body is empty, or the
  // body is there but the origin is missing. Either alone is enough for a refusal.
  const std::pair<const testing::DoubleHeaders*, std::string> lost[] = {{&typed, ""}, {&no_origin, "{}"}};
  for (const auto& [headers, body] : lost) {
    const auto& exchange = runtime_page().request(L"POST", L"http://ipc.localhost/x", *headers, body);
    ASSERT_TRUE(exchange.response);
    EXPECT_EQ(exchange.response->status, 500);
    // Tells the page's side to use the message channel for this call instead.
    EXPECT_NE(exchange.response->headers.find(L"Shell-Response: resend"), std::wstring::npos);
    // The page and ipc.localhost are different origins, so the browser hides Shell-Response from
    // the page's script unless it is exposed by name.
    EXPECT_NE(exchange.response->headers.find(L"Access-Control-Expose-Headers: Shell-Response"), std::wstring::npos);
  }
  EXPECT_TRUE(sink.requests.empty()) << "such a call never reaches the shell's handlers";
  // A whole call goes on as before.
  runtime_page().request(L"POST", L"http://ipc.localhost/x", typed, "{}");
  EXPECT_EQ(sink.requests.size(), 1u);
}

TEST_F(Wv2BindingTest, MessagesNavigationsAndADeadRendererReachTheShell) {
  WebView& view = open(page("C:\\profiles\\one"));
  DoubleWebView& runtime_view = runtime_page();

  runtime_view.post_message(L"https://app.orlith.cloud/home", L"{\"cmd\":\"x\"}");
  // Has no text to pass on, so it must be skipped; the list below holds just the first message.
  runtime_view.post_message(L"https://app.orlith.cloud/home", std::nullopt);  // not from the bridge
  EXPECT_EQ(sink.messages, (std::vector<std::pair<std::string, std::string>>{
                               {"{\"cmd\":\"x\"}", "https://app.orlith.cloud/home"}}));

  // Opening the page has already left the login page in these lists; they are emptied so that the
  // comparisons below hold this test's own navigations.
  sink.navigations.clear();
  sink.loads.clear();
  sink.documents.clear();
  EXPECT_TRUE(runtime_view.page_navigates(L"https://app.orlith.cloud/home"));
  sink.allow_navigation = false;
  // The shell was asked and refused: the address appears in `navigations`, but there is no load,
  // no new document, and url() keeps the page before it.
  EXPECT_FALSE(runtime_view.page_navigates(L"https://elsewhere.example/"));
  EXPECT_EQ(sink.navigations,
            (std::vector<std::string>{"https://app.orlith.cloud/home", "https://elsewhere.example/"}));
  EXPECT_EQ(sink.loads, (std::vector<std::string>{"https://app.orlith.cloud/home"}));
  // Only the navigation that went ahead started a new document.
  EXPECT_EQ(sink.documents, (std::vector<std::string>{"https://app.orlith.cloud/home"}));
  EXPECT_EQ(view.url(), "https://app.orlith.cloud/home");

  runtime_view.renderer_exits();
  // A single exit is within the limit, so the page is reloaded once.
  EXPECT_EQ(runtime_view.reloads(), 1);

  ASSERT_TRUE(view.evaluate_script("window.__SHELL_INTERNALS__.runCallback(1, null)"));
  pump_messages();
  EXPECT_EQ(runtime_view.executed_scripts(),
            (std::vector<std::wstring>{L"window.__SHELL_INTERNALS__.runCallback(1, null)"}));

  // Navigation is still refused by the sink here. The check is that a navigation from the shell
  // reaches the runtime and is put to the sink like one from the page, not that it loads.
  view.navigate("https://app.orlith.cloud/settings");
  pump_messages();
  EXPECT_EQ(runtime_view.navigations().back(), L"https://app.orlith.cloud/settings");
  EXPECT_EQ(sink.navigations.back(), "https://app.orlith.cloud/settings");
}

TEST_F(Wv2BindingTest, ScriptsForADocumentThatIsLeavingNeverReachTheNextOne) {
  WebView& view = open(page("C:\\profiles\\one"));
  DoubleWebView& runtime_view = runtime_page();
  pump_messages();
  // A baseline count, so that the test does not depend on what opening the page may have run.
  const auto before = runtime_view.executed_scripts().size();
  // Sent once the navigation has started, the script would run in the new document.
  sink.while_starting = [&] { ASSERT_TRUE(view.evaluate_script("answerForTheOldPage()")); };
  EXPECT_TRUE(runtime_view.page_navigates(L"https://app.orlith.cloud/next"));
  // Removed so that the hook does not fire for a later navigation, when the references it captured
  // may be gone.
  sink.while_starting = nullptr;
  EXPECT_EQ(runtime_view.executed_scripts().size(), before);
  // Scripts for the new document go as before.
  ASSERT_TRUE(view.evaluate_script("answerForTheNewPage()"));
  EXPECT_EQ(runtime_view.executed_scripts().back(), L"answerForTheNewPage()");
}

TEST_F(Wv2BindingTest, KeyPressesInThePageReachTheMenuShortcutsAfterTheRuntimesEvent) {
  std::vector<MSG> seen;
  // Stands in for the menus: a command id means the key is a shortcut, nullopt means it is not.
  // Here K maps to 42 and other keys to nothing.
  engine->set_key_handler([&](const MSG& message) -> std::optional<UINT> {
    seen.push_back(message);
    if (message.wParam == 'K') return 42;
    return std::nullopt;
  });
  open(page("C:\\profiles\\one"));
  std::vector<UINT> commands;
  windows.back()->set_command_handler([&](UINT id) { commands.push_back(id); });
  DoubleWebView& runtime_view = runtime_page();
  // True tells the runtime that the key is taken, so the page does not get it as well.
  EXPECT_TRUE(runtime_view.accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'K', 0x00250001));
  // The runtime waits inside its event: the shortcut's command runs after it, from the loop.
  EXPECT_TRUE(commands.empty());
  // The handler sees this key too but has no command for it, so it is left to the runtime.
  EXPECT_FALSE(runtime_view.accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4, 0x203E0001));
  // A key going up is not offered to the handler at all, or releasing K would run the command a
  // second time; hence two messages in `seen` and not three.
  EXPECT_FALSE(runtime_view.accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP, 'K', 0xC0250001));
  pump_messages();
  EXPECT_EQ(commands, std::vector<UINT>{42});
  ASSERT_EQ(seen.size(), 2u);
  // The message is addressed to the shell's own window, so the handler can tell which window's
  // menu applies.
  EXPECT_EQ(seen[0].hwnd, windows.back()->hwnd());
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_KEYDOWN));
  // The runtime's key data is passed on unchanged as the lParam of an ordinary key message.
  EXPECT_EQ(seen[0].lParam, 0x00250001);
  EXPECT_EQ(seen[1].message, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>(VK_F4));
}

TEST_F(Wv2BindingTest, ShortcutsToTheAboutBoxAndToClosingActOnceTheRuntimesKeyEventIsOver) {
  // The runtime fails every call made while its key event runs, and a modal box inside the
  // event would hold the browser process: both items must act from the loop afterwards. A page
  // gives standard items no shortcut of its own; these have one to reach the binding's path.
  Win32Menus menus(loop);
  engine->set_key_handler([&](const MSG& message) { return menus.shortcut_command(message); });
  open(page("C:\\profiles\\one"));
  Win32NativeWindow& window = *windows.back();
  menus.add_window(window);
  MenuTree about{.kind = MenuKind::Predefined, .text = "&About", .accelerator = "Ctrl+B", .predefined = "About"};
  about.about = AboutMetadata{.name = "Orlith"};
  MenuTree close{.kind = MenuKind::Predefined, .text = "Close", .accelerator = "Ctrl+W", .predefined = "CloseWindow"};
  MenuTree help{.id = "help", .kind = MenuKind::Submenu, .text = "&Help", .items = {about, close}};
  menus.set_window_menu(window, MenuTree{.id = "bar", .kind = MenuKind::Menu, .items = {help}});
  // As the shell does when nothing of the page's holds the window open.
  window_sink.when_close_requested = [&] {
    views.clear();
    window.destroy();
  };
  DoubleWebView& runtime_view = runtime_page();

  // Written by the helper thread and read by the test's thread, hence atomic.
  std::atomic<bool> about_shown{false};
  // The box is modal and keeps this thread inside pump_messages(), so another thread has to close
  // it. It looks up to 500 times, 20 ms apart, about ten seconds, and then gives up so that a
  // missing box fails the test instead of hanging it.
  std::thread dismisser([&] {
    for (int i = 0; i < 500 && !about_shown; ++i) {
      if (HWND box = FindWindowW(nullptr, L"About Orlith"); box && IsWindowVisible(box)) {
        about_shown = true;
        // Posted rather than sent, so the helper does not wait on the box's own loop.
        PostMessageW(box, WM_CLOSE, 0, 0);
      }
      Sleep(20);
    }
  });
  {
    // Ctrl counts as held just for this block and is up again before the loop is pumped. The
    // shortcut must therefore be recognised inside the event, with only its action put off.
    const HeldKeys held({VK_CONTROL});
    EXPECT_TRUE(runtime_view.accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'B', 0x00300001));
  }
  EXPECT_FALSE(about_shown) << "the box opened inside the runtime's key event";
  // Opens the box and stays in its modal loop until the helper closes it.
  pump_messages();
  // Joined before the flag is read for the result, so the helper is certain to have finished
  // looking.
  dismisser.join();
  EXPECT_TRUE(about_shown);

  {
    const HeldKeys held({VK_CONTROL});
    EXPECT_TRUE(runtime_view.accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, 'W', 0x00110001));
  }
  // Nothing has happened yet: the key was taken, but neither the close request nor the end of the
  // web view may fall inside the event.
  EXPECT_EQ(window_sink.close_requests, 0);
  EXPECT_FALSE(runtime_view.closed());
  pump_messages();
  EXPECT_EQ(window_sink.close_requests, 1);
  // Still readable after the shell has dropped its web view, since the double keeps its own record
  // of it.
  EXPECT_TRUE(runtime_view.closed());
  // Counted over both shortcuts: the binding made no call to the runtime while either key event
  // was running.
  EXPECT_EQ(runtime_view.calls_in_key_events(), 0);
}

TEST_F(Wv2BindingTest, EditingItemsPressTheirKeyInThePageWithTheEnginesEditingCommand) {
  open(page("C:\\profiles\\one"));
  DoubleWebView& runtime_view = runtime_page();
  const auto scripts_before = runtime_view.executed_scripts().size();
  HWND hwnd = windows.back()->hwnd();
  EXPECT_TRUE(engine->run_editing_action(hwnd, "Paste"));
  EXPECT_TRUE(engine->run_editing_action(hwnd, "SelectAll"));
  // The result tells whether the window has a web view to act on, not whether the action was
  // known. Minimize adds no entry to the list below.
  EXPECT_TRUE(engine->run_editing_action(hwnd, "Minimize")) << "the window has a web view; nothing is sent";
  EXPECT_FALSE(engine->run_editing_action(nullptr, "Paste"));
  pump_messages();
  const std::wstring method = L"Input.dispatchKeyEvent";
  // Each action is a key press and a release, in that order, and the editing command rides on the
  // press alone. Two actions make four entries. The texts are compared whole, so the order of the
  // fields counts too.
  const std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {method, LR"({"modifiers":2,"windowsVirtualKeyCode":86,"nativeVirtualKeyCode":86,"key":"v","code":"KeyV",)"
               LR"("type":"rawKeyDown","commands":["paste"]})"},
      {method, LR"({"modifiers":2,"windowsVirtualKeyCode":86,"nativeVirtualKeyCode":86,"key":"v","code":"KeyV",)"
               LR"("type":"keyUp"})"},
      {method, LR"({"modifiers":2,"windowsVirtualKeyCode":65,"nativeVirtualKeyCode":65,"key":"a","code":"KeyA",)"
               LR"("type":"rawKeyDown","commands":["selectAll"]})"},
      {method, LR"({"modifiers":2,"windowsVirtualKeyCode":65,"nativeVirtualKeyCode":65,"key":"a","code":"KeyA",)"
               LR"("type":"keyUp"})"},
  };
  EXPECT_EQ(runtime_view.protocol_calls(), expected);
  // No scripted edit command: the runtime ignores a scripted paste.
  EXPECT_EQ(runtime_view.executed_scripts().size(), scripts_before);
}

TEST_F(Wv2BindingTest, TheWebViewFillsTheClientAreaAndFollowsTheWindow) {
  WebView& view = open(page("C:\\profiles\\one"));
  DoubleWebView& runtime_view = runtime_page();
  HWND hwnd = windows.back()->hwnd();
  // Read again on each call, because the client area changes as the test resizes the window.
  const auto client = [&] {
    RECT area{};
    GetClientRect(hwnd, &area);
    return area;
  };
  const auto fills_client_area = [&] {
    const RECT bounds = runtime_view.bounds();
    const RECT area = client();
    return EqualRect(&bounds, &area) != FALSE;
  };
  EXPECT_TRUE(fills_client_area());
  EXPECT_TRUE(runtime_view.visible());

  // 700 by 520 is the outer size, frame included; the web view is therefore compared with the
  // client area and not with these numbers. The position is ignored because of SWP_NOMOVE.
  SetWindowPos(hwnd, nullptr, 0, 0, 700, 520, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pump_messages();
  EXPECT_TRUE(fills_client_area());
  // A client rectangle starts at 0,0, so its right and bottom edges are its width and height.
  EXPECT_EQ(view.bounds().size.width, static_cast<std::uint32_t>(client().right));
  EXPECT_EQ(view.bounds().size.height, static_cast<std::uint32_t>(client().bottom));

  const int notifications = runtime_view.parent_position_notifications();
  // Moves the window without resizing it. The bounds inside the window stay the same, yet the
  // runtime must still be told, as it places things such as popups by the window's position on the
  // screen.
  SetWindowPos(hwnd, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  pump_messages();
  // At least one more, not an exact number, since one move may bring several window messages.
  EXPECT_GT(runtime_view.parent_position_notifications(), notifications);

  ShowWindow(hwnd, SW_MINIMIZE);
  pump_messages();
  // A minimized window hides its web view as well, and restoring must show it again; hiding the
  // window is checked separately below.
  EXPECT_FALSE(runtime_view.visible());
  ShowWindow(hwnd, SW_RESTORE);
  pump_messages();
  EXPECT_TRUE(runtime_view.visible());
  ShowWindow(hwnd, SW_HIDE);
  pump_messages();
  EXPECT_FALSE(runtime_view.visible());
}

TEST_F(Wv2BindingTest, TheFocusComingToTheWindowGoesOnIntoThePage) {
  open(page("C:\\profiles\\one"));
  const int before = runtime_page().focus_moves();
  // Sent straight to the window procedure, so the result is there on return without pumping and
  // does not depend on which window really has the focus.
  SendMessageW(windows.back()->hwnd(), WM_SETFOCUS, 0, 0);
  EXPECT_EQ(runtime_page().focus_moves(), before + 1);
}

TEST_F(Wv2BindingTest, AClosedWindowEndsItsPage) {
  WebView& view = open(page("C:\\profiles\\one"));
  DoubleWebView& runtime_view = runtime_page();
  // The window goes first here, while the shell still holds its WebView. That object must survive
  // and answer with an error instead of calling into a closed page.
  windows.back()->destroy();
  pump_messages();
  EXPECT_TRUE(runtime_view.closed());
  const auto evaluated = view.evaluate_script("1");
  ASSERT_FALSE(evaluated);
  EXPECT_EQ(evaluated.error().message, "the web view is gone");
}

TEST_F(Wv2BindingTest, ARuntimeThatFailsToCreateIsAnErrorWithItsCode) {
  struct Case {
    HRESULT environment;
    HRESULT controller;
    std::string message;
  };
  // The first case fails before there is an environment. The second gets one and fails at the
  // controller, with the code that is not tried again, so the error comes from the first attempt.
  const Case cases[] = {
      {E_ACCESSDENIED, S_OK, "the web engine could not start: "},
      {S_OK, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), "the web view could not be created: "},
  };
  for (const Case& c : cases) {
    runtime.environment_result = c.environment;
    runtime.controller_result = c.controller;
    // The folder differs per case, so the second case has to ask for an environment of its own.
    auto view = engine->create_webview(open_window(), page("C:\\profiles\\fail" + c.message), sink);
    ASSERT_FALSE(view) << c.message;
    EXPECT_TRUE(view.error().message.starts_with(c.message)) << view.error().message;
    // The message must carry the code of the step that failed: the environment's if that one
    // failed, otherwise the controller's.
    EXPECT_NE(view.error().message.find(hresult_text(c.environment != S_OK ? c.environment : c.controller)),
              std::string::npos)
        << view.error().message;
  }
}

}  // namespace
}  // namespace orlith::win32
