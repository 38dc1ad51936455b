// Events between pages and the shell, through the same dispatch a page's call takes.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "test_shell.hpp"

namespace orlith::testing {
namespace {

// A null label leaves the key out entirely instead of storing null. So `target("Window")` gives
// `{"kind":"Window"}`, the form that draws the "missing field `label`" answer further down.
Json target(const char* kind, const char* label = nullptr) {
  Json t{{"kind", kind}};
  if (label) t["label"] = label;
  return t;
}

// Returns the id that the call answers with, which is the number `unlisten` takes as `eventId` and
// the one delivery scripts list. The default handler 9 is what the first test looks for as
// `handlerId: 9`.
std::uint32_t listen(TestShell& shell, const std::string& event, const Json& to, std::uint32_t handler = 9) {
  return shell.invoke_ok("plugin:event|listen", Json{{"event", event}, {"target", to}, {"handler", handler}})
      .get<std::uint32_t>();
}

// The ids a delivery script hands to the page's dispatcher, or nullopt when none was evaluated.
std::optional<std::string> delivered_ids(const std::vector<std::string>& scripts, const std::string& event) {
  for (const auto& script : scripts) {
    // The closing quote is part of the pattern, so looking for "x" does not stop at an event whose
    // name merely starts with x.
    const auto at = script.find("{event: '" + event + "'");
    if (at == std::string::npos) continue;
    // The 4 is the length of `}, [`, so `open` lands on the first id. From `}, [3,5]` the result
    // is "3,5". Only the first matching script is read.
    const auto open = script.find("}, [", at) + 4;
    return script.substr(open, script.find(']', open) - open);
  }
  return std::nullopt;
}

TEST(Events, ListenRegistersInThePageAndIdsCountUp) {
  TestShell shell;
  const auto first = listen(shell, "a", target("Any"));
  const auto second = listen(shell, "b", target("Any"));
  EXPECT_EQ(second, first + 1);
  shell.invoke_ok("plugin:event|unlisten", Json{{"event", "a"}, {"eventId", first}});
  // Removing a listener does not free its id: after ids n and n+1, with n removed, the next one is
  // n+2.
  EXPECT_EQ(listen(shell, "a", target("Any")), second + 1);
  const auto scripts = shell.take_scripts();
  ASSERT_FALSE(scripts.empty());
  EXPECT_NE(scripts.front().find("__internal_unstable_listeners_object_id__"), std::string::npos);
  EXPECT_NE(scripts.front().find("handlerId: 9"), std::string::npos);
}

TEST(Events, EventNamesAreLettersDigitsAndFourMarks) {
  TestShell shell;
  EXPECT_EQ(shell.invoke_error("plugin:event|listen", Json{{"event", "a b"}, {"target", target("Any")}, {"handler", 1}}),
            "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, "
            "`-`, `/`, `:` and `_`.");
  // The delivery script writes the event name between single quotes, so a name holding a quote has
  // to be refused before it can become part of a script.
  EXPECT_EQ(shell.invoke_error("plugin:event|emit", Json{{"event", "x'); alert(1); ('"}}),
            "invalid args `event` for command `emit`: Event name must include only alphanumeric characters, "
            "`-`, `/`, `:` and `_`.");
  // `listen` goes through `invoke_ok`, so these two lines state that an empty name and accented
  // letters in UTF-8 (événement/à) are accepted.
  listen(shell, "", target("Any"));
  listen(shell, "\xC3\xA9v\xC3\xA9nement/\xC3\xA0", target("Any"));
  EXPECT_EQ(shell.invoke_error("plugin:event|listen", Json{{"event", "x"}, {"handler", 1}}),
            "command listen missing required key target");
  EXPECT_EQ(shell.invoke_error("plugin:event|listen", Json{{"event", "x"}, {"target", target("Window")}, {"handler", 1}}),
            "invalid args `target` for command `listen`: missing field `label`");
  // The id must be a JSON number: the string "1" is not converted.
  EXPECT_EQ(shell.invoke_error("plugin:event|unlisten", Json{{"event", "x"}, {"eventId", "1"}}),
            "invalid args `eventId` for command `unlisten`: invalid type: string \"1\", expected u32");
}

TEST(Events, EmitReachesTheSendersOwnListenersWithNullPayload) {
  TestShell shell;
  const auto id = listen(shell, "x", target("Any"));
  // Clears out the scripts that the registration produced, so that what is taken next comes from
  // the emit alone.
  shell.take_scripts();
  shell.invoke_ok("plugin:event|emit", Json{{"event", "x"}});
  const auto scripts = shell.take_scripts();
  // The whole id list is compared, so a second listener or a repeated delivery would fail here
  // too.
  EXPECT_EQ(delivered_ids(scripts, "x"), std::to_string(id));
  bool null_payload = false;
  for (const auto& s : scripts) null_payload |= s.find("payload: null") != std::string::npos;
  EXPECT_TRUE(null_payload);
}

TEST(Events, EmitToFiltersByTarget) {
  TestShell shell;
  // These three should be reached: the same kind and label, AnyLabel with that label, and Any. The
  // four below should not, since sharing the label "main" is not enough when the kind differs, and
  // neither is sharing the kind when the label differs.
  const auto window = listen(shell, "x", target("Window", "main"));
  const auto any_label = listen(shell, "x", target("AnyLabel", "main"));
  const auto any = listen(shell, "x", target("Any"));
  listen(shell, "x", target("WebviewWindow", "main"));
  listen(shell, "x", target("Webview", "main"));
  listen(shell, "x", target("Window", "other"));
  listen(shell, "x", target("App"));
  shell.take_scripts();
  shell.invoke_ok("plugin:event|emit_to", Json{{"target", target("Window", "main")}, {"event", "x"}, {"payload", 1}});
  const auto ids = delivered_ids(shell.take_scripts(), "x");
  ASSERT_TRUE(ids);
  // A set makes the delivery order irrelevant. The split at commas does not trim, so the ids have
  // to be written without spaces between them.
  std::set<std::string> got;
  std::stringstream list(*ids);
  for (std::string item; std::getline(list, item, ',');) got.insert(item);
  EXPECT_EQ(got, (std::set<std::string>{std::to_string(window), std::to_string(any_label), std::to_string(any)}));
}

TEST(Events, ResizeReachesWindowListenersButNotAnyLabel) {
  TestShell shell;
  const auto window = listen(shell, "shell://resize", target("Window", "main"));
  listen(shell, "shell://resize", target("AnyLabel", "main"));
  const auto drag = listen(shell, "shell://drag-drop", target("AnyLabel", "main"));
  shell.take_scripts();
  // The window is driven on the UI thread, and `settle` has to come before the scripts are taken
  // so that the delivery has been evaluated by then.
  shell.on_ui_thread([&] { shell.machine().windows().find_window("main")->user_resize({1500, 1000}); });
  shell.settle();
  auto scripts = shell.take_scripts();
  // Equality with the Window id alone also proves that the AnyLabel listener was left out. The
  // drag-drop event below does reach an AnyLabel listener, so the difference lies in the event.
  EXPECT_EQ(delivered_ids(scripts, "shell://resize"), std::to_string(window));
  bool payload = false;
  for (const auto& s : scripts) payload |= s.find("payload: {\"width\":1500,\"height\":1000}") != std::string::npos;
  EXPECT_TRUE(payload);

  shell.on_ui_thread([&] {
    shell.machine().windows().find_window("main")->user_drag(
        FileDrag{DragPhase::Drop, {"C:\\a.txt"}, PhysicalPosition{3, 4}});
  });
  shell.settle();
  EXPECT_EQ(delivered_ids(shell.take_scripts(), "shell://drag-drop"), std::to_string(drag));
}

TEST(Events, ACloseRequestedListenerForTheWindowKeepsItOpen) {
  TestShell shell;
  listen(shell, "shell://close-requested", target("Any"));  // Any does not cancel
  const auto id = listen(shell, "shell://close-requested", target("Window", "main"));
  shell.on_ui_thread([&] { shell.machine().windows().find_window("main")->user_close(); });
  shell.settle();
  EXPECT_TRUE(shell.observations("window_destroyed").empty());
  EXPECT_FALSE(shell.exit_status());

  // With the Window listener gone, the Any listener is still registered. The second close
  // therefore also shows that Any alone does not hold the window open.
  shell.invoke_ok("plugin:event|unlisten", Json{{"event", "shell://close-requested"}, {"eventId", id}});
  shell.on_ui_thread([&] { shell.machine().windows().find_window("main")->user_close(); });
  shell.settle();
  EXPECT_EQ(shell.observations("window_destroyed").size(), 1u);
}

}  // namespace
}  // namespace orlith::testing
