// Pages that pretend to be the platform's own: every origin trick is refused the same way on
// both transports (the Origin header of an ipc request, the page URL of a posted message), and
// the platform's own pages still get through.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "test_shell.hpp"

namespace orlith::testing {
namespace {

constexpr std::string_view kRefused = "Command plugin:app|name not allowed by ACL";

struct CapturingResponder final : SchemeResponder {
  std::optional<HttpResponse> response;
  void respond(HttpResponse answer) override { response = std::move(answer); }
  void drop() override {}
};

// The answer body of an ipc call of plugin:app|name from a page at `origin`.
std::string over_http(TestShell& shell, const std::string& origin) {
  auto responder = std::make_shared<CapturingResponder>();
  shell.on_ui_thread([&] {
    shell.machine().engine().find_webview("main")->sink().on_scheme_request(
        "ipc",
        HttpRequest{.method = "POST",
                    .url = "http://ipc.localhost/plugin%3Aapp%7Cname",
                    .headers = {{"Content-Type", "application/json"},
                                {"Origin", origin},
                                {"Shell-Callback", "1"},
                                {"Shell-Error", "2"},
                                {"Shell-Invoke-Key", shell.app().invoke_key()}},
                    .body = "{}"},
        responder);
  });
  shell.settle();
  return responder->response ? responder->response->body : "<no answer>";
}

// The script that answered the same call posted by a page at `url`.
std::string over_message(TestShell& shell, const std::string& url) {
  shell.take_scripts();
  shell.on_ui_thread([&] {
    shell.machine().engine().find_webview("main")->sink().on_web_message(
        R"({"cmd":"plugin:app|name","callback":1,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":")" +
            shell.app().invoke_key() + R"("})",
        url);
  });
  shell.settle();
  const auto scripts = shell.take_scripts();
  return scripts.empty() ? "<no answer>" : scripts.back();
}

TEST(HostileOrigin, EveryTrickIsRefusedOnBothTransportsAndTheSiteIsNot) {
  const char* refused[] = {
      "http://app.orlith.cloud",           "https://app.orlith.cloud.",        "https://app.orlith.cloud:8443",
      "https://app.orlith.cloud.evil.example", "https://evilapp.orlith.cloud",  "https://app.orlith.cloud@evil.example",
      "https://sub.app.orlith.cloud",      "https://orlith.cloud",             "http://shell.localhost:8080",
      "https://shell.localhost:8443",      "http://ipc.localhost",             "data:text/html,x",
      "blob:https://app.orlith.cloud/1",   "about:blank",                      "file:///C:/Users/x/page.html",
      "https://xn--pp-6ka.orlith.cloud",
  };
  TestShell shell;
  for (const char* origin : refused) {
    EXPECT_EQ(over_http(shell, origin), "\"" + std::string(kRefused) + "\"") << origin;
    EXPECT_NE(over_message(shell, origin).find(std::string("runCallback(2, \"") + std::string(kRefused)),
              std::string::npos)
        << origin;
  }
  for (const char* own : {"https://app.orlith.cloud", "https://app.orlith.cloud/settings?x=1", "http://shell.localhost"}) {
    EXPECT_EQ(over_http(shell, own), "\"Orlith\"") << own;
    EXPECT_NE(over_message(shell, own).find("runCallback(1, \"Orlith\")"), std::string::npos) << own;
  }
}

}  // namespace
}  // namespace orlith::testing
