// The whole shell on the win32 backend with the WebView2 binding, on a stand-in runtime under
// Wine: it starts to the login page, answers the page's calls over both transports as the
// bridge expects, refuses what the page may not call, ends with 101 when the runtime cannot
// start, and leaves nothing of the runtime alive at exit.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/application.hpp"
#include "base/json.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_menus.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_platform.hpp"
#include "platform/win32/win32_web_engine.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "runtime_double/runtime_double.hpp"

namespace orlith::win32 {
namespace {

using testing::DoubleExchange;
using testing::DoubleHeaders;
using testing::DoubleWebView;
using testing::RuntimeDouble;

constexpr std::wstring_view kLogin = L"https://app.orlith.cloud/login";
constexpr std::wstring_view kAnswerHeadersOk =
    L"Content-Type: application/json\r\nShell-Response: ok\r\n"
    L"Access-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: Shell-Response";
constexpr std::wstring_view kAnswerHeadersError =
    L"Content-Type: application/json\r\nShell-Response: error\r\n"
    L"Access-Control-Allow-Origin: *\r\nAccess-Control-Expose-Headers: Shell-Response";

// The launch's invoke key, as the posting script holds it: JSON.parse of a literal that holds
// the key's JSON text.
std::string invoke_key_of(const DoubleWebView& page) {
  constexpr std::string_view anchor = "const invokeKey = JSON.parse(";
  for (const std::wstring& wide : page.document_scripts()) {
    const std::string script = to_utf8(wide);
    const auto at = script.find(anchor);
    if (at == std::string::npos) continue;
    const auto from = at + anchor.size();
    const Json literal = Json::parse(script.substr(from, script.find(");", from) - from), nullptr, false);
    if (!literal.is_string()) return {};
    const Json key = Json::parse(literal.get<std::string>(), nullptr, false);
    return key.is_string() ? key.get<std::string>() : std::string();
  }
  return {};
}

DoubleHeaders call_headers(const std::string& key) {
  return {{L"Content-Type", L"application/json"},
          {L"Origin", L"https://app.orlith.cloud"},
          {L"Shell-Callback", L"11"},
          {L"Shell-Error", L"12"},
          {L"Shell-Invoke-Key", to_wide(key)}};
}

// The shell's whole run with the page played by a list of steps: each is tried on every turn
// until it says it is done, then the next; after the last the person closes the window.
class ShellOnTheRuntime {
 public:
  using Step = std::function<bool(DoubleWebView&)>;

  explicit ShellOnTheRuntime(RuntimeDouble& runtime) : m_runtime(runtime) {}

  // The run's exit status; `steps_done` tells how far the page got.
  int run(std::vector<Step> steps) {
    m_steps = std::move(steps);
    Win32EventLoop loop;
    Win32Menus menus(loop);
    Win32WindowSystem windows(loop, [&](Win32NativeWindow& window) { menus.add_window(window); });
    Win32WebEngine engine(loop, m_runtime.loader());
    Win32Os os;
    Platform platform{loop, windows, engine, os, Win32Platform::traits(), menus};
    m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    loop.post_after(std::chrono::milliseconds(10), [&] { turn(loop); });
    return run_shell(platform);
  }

  std::size_t steps_done = 0;
  bool timed_out = false;

 private:
  void turn(Win32EventLoop& loop) {
    const auto pages = m_runtime.webviews();
    if (!pages.empty() && steps_done < m_steps.size() && m_steps[steps_done](*pages.back())) ++steps_done;
    if (steps_done == m_steps.size() || std::chrono::steady_clock::now() > m_deadline) {
      timed_out = steps_done < m_steps.size();
      if (HWND main = FindWindowW(L"Shell Window", L"Orlith - Business Management Platform"))
        PostMessageW(main, WM_CLOSE, 0, 0);
      return;
    }
    loop.post_after(std::chrono::milliseconds(10), [this, &loop] { turn(loop); });
  }

  RuntimeDouble& m_runtime;
  std::vector<Step> m_steps;
  std::chrono::steady_clock::time_point m_deadline;
};

TEST(Wv2Shell, TheShellStartsToTheLoginPageAndAnswersThePageOnBothTransports) {
  RuntimeDouble runtime;
  ShellOnTheRuntime shell(runtime);
  std::string key;
  const DoubleExchange* version = nullptr;
  const DoubleExchange* title = nullptr;
  const DoubleExchange* refused = nullptr;
  std::size_t scripts_before = 0;

  const int status = shell.run({
      // The login page has loaded, with the bridge's scripts in place before it.
      [&](DoubleWebView& page) {
        if (page.source() != kLogin) return false;
        key = invoke_key_of(page);
        return true;
      },
      // A call answered at once, one answered later through a deferral, one refused.
      [&](DoubleWebView& page) {
        version = &page.request(L"POST", L"http://ipc.localhost/plugin%3Aapp%7Cversion", call_headers(key), "{}");
        title = &page.request(L"POST", L"http://ipc.localhost/plugin%3Awindow%7Ctitle", call_headers(key), "{}");
        refused = &page.request(L"POST", L"http://ipc.localhost/plugin%3Ashell%7Cexecute", call_headers(key), "{}");
        return true;
      },
      [&](DoubleWebView&) { return title->completed; },
      // The same call posted as a message: answered by a script evaluated in the page.
      [&](DoubleWebView& page) {
        scripts_before = page.executed_scripts().size();
        page.post_message(std::wstring(kLogin),
                          to_wide("{\"cmd\":\"plugin:app|version\",\"callback\":21,\"error\":22,\"payload\":{},"
                                  "\"__SHELL_INVOKE_KEY__\":\"" + key + "\"}"));
        page.post_message(std::wstring(kLogin),
                          to_wide("{\"cmd\":\"plugin:shell|execute\",\"callback\":31,\"error\":32,\"payload\":{},"
                                  "\"__SHELL_INVOKE_KEY__\":\"" + key + "\"}"));
        return true;
      },
      [&](DoubleWebView& page) { return page.executed_scripts().size() >= scripts_before + 2; },
  });

  EXPECT_EQ(status, 0);
  ASSERT_FALSE(shell.timed_out) << "the page got to step " << shell.steps_done;
  ASSERT_EQ(runtime.webviews().size(), 1u);
  DoubleWebView& page = *runtime.webviews().front();

  ASSERT_EQ(runtime.environment_requests().size(), 1u);
  Win32Os os;
  EXPECT_EQ(to_utf8(runtime.environment_requests().front().user_data_folder),
            os.environment("LOCALAPPDATA").value_or("?") + "\\com.orlith.cloud");
  EXPECT_EQ(runtime.environment_requests().front().browser_arguments,
            L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
            L"--autoplay-policy=no-user-gesture-required");
  EXPECT_FALSE(page.settings().status_bar);
  EXPECT_FALSE(page.settings().dev_tools);
  EXPECT_FALSE(page.settings().zoom_control);
  EXPECT_TRUE(page.settings().scripts);
  EXPECT_EQ(page.navigations(), (std::vector<std::wstring>{std::wstring(kLogin)}));
  ASSERT_EQ(key.size(), 20u);
  // Every script of the shell comes after the page's ipc object; the bridge's globals first.
  ASSERT_GE(page.document_scripts().size(), 2u);
  EXPECT_NE(page.document_scripts()[1].find(L"__SHELL_INTERNALS__"), std::wstring::npos);

  ASSERT_TRUE(version && version->response);
  EXPECT_FALSE(version->deferred);
  EXPECT_EQ(version->response->status, 200);
  EXPECT_EQ(version->response->reason, L"OK");
  EXPECT_EQ(version->response->headers, kAnswerHeadersOk);
  EXPECT_EQ(version->response->body, "\"1.0.0\"");

  ASSERT_TRUE(title && title->response);
  EXPECT_TRUE(title->deferred);
  EXPECT_EQ(title->responses_put, 1);
  EXPECT_EQ(title->response->status, 200);
  EXPECT_EQ(title->response->headers, kAnswerHeadersOk);
  EXPECT_EQ(title->response->body, "\"Orlith - Business Management Platform\"");

  ASSERT_TRUE(refused && refused->response);
  EXPECT_EQ(refused->response->status, 200);
  EXPECT_EQ(refused->response->headers, kAnswerHeadersError);
  EXPECT_EQ(refused->response->body, "\"Command plugin:shell|execute not allowed by ACL\"");

  const auto& scripts = page.executed_scripts();
  const auto answered = [&](std::wstring_view text) {
    for (std::size_t i = scripts_before; i < scripts.size(); ++i)
      if (scripts[i].find(text) != std::wstring::npos) return true;
    return false;
  };
  EXPECT_TRUE(answered(L"runCallback(21, \"1.0.0\")"));
  EXPECT_TRUE(answered(L"runCallback(32, \"Command plugin:shell|execute not allowed by ACL\")"));

  // Everything the shell took from the runtime has been given back.
  EXPECT_EQ(RuntimeDouble::live_objects(), 0);
  EXPECT_EQ(RuntimeDouble::held_handlers(), 0);
}

TEST(Wv2Shell, ARuntimeThatCannotStartEndsStartUpWith101) {
  for (const bool environment_fails : {true, false}) {
    RuntimeDouble runtime;
    (environment_fails ? runtime.environment_result : runtime.controller_result) = E_FAIL;
    ShellOnTheRuntime shell(runtime);
    EXPECT_EQ(shell.run({}), 101) << (environment_fails ? "environment" : "controller");
    EXPECT_EQ(RuntimeDouble::live_objects(), 0);
    EXPECT_EQ(RuntimeDouble::held_handlers(), 0);
  }
}

}  // namespace
}  // namespace orlith::win32
