// What a document leaves behind ends with it: once the web view has loaded another document,
// answers still on their way for the old one, the data parked for it and its event listeners
// reach nobody.
#include <gtest/gtest.h>

#include "test_shell.hpp"

namespace orlith::testing {
namespace {

void navigate(TestShell& shell, const std::string& url) {
  shell.on_ui_thread([&] { shell.machine().engine().find_webview("main")->page_navigates(url); });
  shell.settle();
}

std::string posted_call(TestShell& shell, const std::string& cmd, const std::string& payload) {
  return R"({"cmd":")" + cmd + R"(","callback":41,"error":42,"payload":)" + payload +
         R"(,"__SHELL_INVOKE_KEY__":")" + shell.app().invoke_key() + R"("})";
}

bool mentions(const std::vector<std::string>& scripts, const std::string& text) {
  for (const auto& script : scripts)
    if (script.find(text) != std::string::npos) return true;
  return false;
}

TEST(DocumentEnd, AnAnswerForTheOldDocumentDoesNotReachTheNewOne) {
  TestShell shell;
  shell.take_scripts();
  // The call is answered on a worker; the page is replaced before the answer can be delivered.
  shell.on_ui_thread([&] {
    auto* webview = shell.machine().engine().find_webview("main");
    webview->sink().on_web_message(posted_call(shell, "plugin:window|title", "{}"), "https://app.orlith.cloud/login");
    webview->page_navigates("https://idp.example/sso");
  });
  shell.settle();
  EXPECT_FALSE(mentions(shell.take_scripts(), "runCallback(41")) << "the answer reached the next document";

  // A call of the current document is still answered.
  shell.on_ui_thread([&] {
    shell.machine().engine().find_webview("main")->sink().on_web_message(
        posted_call(shell, "plugin:window|title", "{}"), "https://app.orlith.cloud/login");
  });
  shell.settle();
  EXPECT_TRUE(mentions(shell.take_scripts(), "runCallback(41"));
}

TEST(DocumentEnd, DataParkedForTheOldDocumentCannotBeFetchedByTheNewOne) {
  TestShell shell;
  PageRef page;
  shell.on_ui_thread([&] { page = shell.app().windows().find_by_webview("main")->page(); });
  const auto id = shell.app().services().channel_data.store(page, JsonSuccess{"{\"secret\":1}"}).value();
  navigate(shell, "https://app.orlith.cloud/other");
  TestShell::CallOptions fetch;
  fetch.headers = {{"Shell-Channel-Id", std::to_string(id)}};
  EXPECT_EQ(shell.invoke_error("plugin:__SHELL_CHANNEL__|fetch", Json(), fetch), "data not found");
}

TEST(DocumentEnd, AListenerOfTheOldDocumentNoLongerKeepsTheWindowOpen) {
  TestShell shell;
  shell.invoke_ok("plugin:event|listen", Json{{"event", "shell://close-requested"},
                                              {"target", {{"kind", "Window"}, {"label", "main"}}},
                                              {"handler", 9}});
  navigate(shell, "https://elsewhere.example/");
  shell.on_ui_thread([&] { shell.machine().windows().find_window("main")->user_close(); });
  shell.settle();
  EXPECT_EQ(shell.observations("window_destroyed").size(), 1u);
}

TEST(DocumentEnd, HandlesAndMenuChannelsOfTheOldDocumentGoWithIt) {
  TestShell shell;
  const Json item = shell.invoke_ok("plugin:menu|new", Json{{"kind", "MenuItem"},
                                                            {"options", {{"id", "save"}, {"text", "Save"}}},
                                                            {"handler", "__CHANNEL__:42"}});
  const auto rid = item.at(0).get<std::uint32_t>();
  navigate(shell, "https://app.orlith.cloud/other");
  shell.take_scripts();

  // The old document's item channel reaches nobody; its handles are gone.
  shell.on_ui_thread([&] { shell.machine().menus().activate("save"); });
  shell.settle();
  EXPECT_FALSE(mentions(shell.take_scripts(), "runCallback(42"));
  EXPECT_EQ(shell.invoke_error("plugin:menu|text", Json{{"rid", rid}, {"kind", "MenuItem"}}),
            "The resource id " + std::to_string(rid) + " is invalid.");
}

}  // namespace
}  // namespace orlith::testing
