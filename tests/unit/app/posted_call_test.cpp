// A posted call the reader refuses: the page's promise must still settle when the call is
// recognisably the bridge's own, and nothing runs when it is not.
#include <gtest/gtest.h>

#include "test_shell.hpp"

namespace orlith::testing {
namespace {

// Delivers `text` as a message posted by the page at the login URL, then settles, so any answering
// script is ready to be taken when this returns.
void post(TestShell& shell, const std::string& text) {
  shell.on_ui_thread([&] {
    auto* webview = shell.machine().engine().find_webview("main");
    // Inside the lambda a failed ASSERT leaves only the lambda, so `post` itself still goes on to
    // `settle`.
    ASSERT_NE(webview, nullptr);
    webview->sink().on_web_message(text, "https://app.orlith.cloud/login");
  });
  shell.settle();
}

// The payload is pasted in as raw text, not built as JSON, so a test can post text that no JSON
// writer would produce. Callback 41 stands for success and 42 for error.
std::string call_text(const std::string& payload, const std::string& key) {
  return R"({"cmd":"plugin:app|name","callback":41,"error":42,"payload":)" + payload +
         R"(,"__SHELL_INVOKE_KEY__":")" + key + R"("})";
}

TEST(PostedCall, AnUnreadablePayloadRejectsTheCallWithTheReadersText) {
  TestShell shell;
  shell.take_scripts();
  // The raw string sends the escape itself, a high surrogate with no partner, which names no
  // character.
  post(shell, call_text(R"("\ud800")", shell.app().invoke_key()));
  const auto scripts = shell.take_scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_TRUE(scripts[0].starts_with("console.error(\"JSON error: ")) << scripts[0];
  EXPECT_NE(scripts[1].find("runCallback(42, \""), std::string::npos) << scripts[1];
  EXPECT_NE(scripts[1].find("surrogate"), std::string::npos) << scripts[1];
  EXPECT_EQ(scripts[1].find("runCallback(41"), std::string::npos) << scripts[1];
}

TEST(PostedCall, AnUnreadableCallWithAnotherKeyOnlyLogs) {
  TestShell shell;
  shell.take_scripts();
  post(shell, call_text("1e999", "not-the-key"));
  const auto scripts = shell.take_scripts();
  // No double can hold 1e999. With a key that does not match, the log line is the only script, and
  // neither callback runs.
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_TRUE(scripts[0].starts_with("console.error(\"JSON error: ")) << scripts[0];
}

}  // namespace
}  // namespace orlith::testing
