/*
 * The app commands are called along two paths. page_sees sends a call through the shell as a page
 * would, so the capability can refuse it first, while call_family_directly fetches the family on
 * the UI thread and hands it an Invocation itself, which reaches the commands that a page is
 * refused. The direct path waits on a promise that the Resolver fulfils.
 */
#include <gtest/gtest.h>

#include <future>

#include "commands/image/image.hpp"
#include "family_call.hpp"

namespace orlith::testing {
namespace {

TEST(AppFamily, IdentityAndWhatTheCapabilityKeepsOut) {
  TestShell shell;
  // A call can end in three ways here: with a value, with "not found" when the key is allowed but
  // nothing handles it, or with "not allowed by ACL" when it is stopped before the family.
  const std::pair<std::string, Json> cases[] = {
      {"name", "Orlith"},
      {"version", "1.0.0"},
      {"identifier", "com.orlith.cloud"},
      {"shell_version", std::string(kShellFrameworkVersion)},
      {"bundle_type", nullptr},  // the marker as built names no packaging
      // Allowed, but there is no handler for them here.
      {"register_listener", "error: Command register_listener not found"},
      {"remove_listener", "error: Command remove_listener not found"},
      // Known to the family, refused before they reach it.
      {"app_show", "error: Command plugin:app|app_show not allowed by ACL"},
      {"default_window_icon", "error: Command plugin:app|default_window_icon not allowed by ACL"},
      {"set_app_theme", "error: Command plugin:app|set_app_theme not allowed by ACL"},
      {"fetch_data_store_identifiers",
       "error: Command plugin:app|fetch_data_store_identifiers not allowed by ACL"},
  };
  for (const auto& [command, expected] : cases) {
    SCOPED_TRACE(command);
    // The body holds a member that none of these commands asks for, and it must not change the
    // answer.
    EXPECT_EQ(page_sees(shell, "plugin:app|" + command, Json{{"ignored", 1}}), expected);
  }
}

TEST(AppFamily, ShellVersionIsThreeDotSeparatedNumbers) {
  const auto version = SemVer::parse(kShellFrameworkVersion);
  ASSERT_TRUE(version.has_value()) << kShellFrameworkVersion;
  EXPECT_TRUE(version->pre_release.empty() && version->build.empty()) << kShellFrameworkVersion;
}

// The commands the capability keeps out still answer soundly when called on the family itself.
InvokeAnswer call_family_directly(TestShell& shell, const std::string& command) {
  // The lambdas hold this local by reference, which works because get() below keeps the function
  // from returning until an answer is set.
  std::promise<InvokeAnswer> answer;
  shell.on_ui_thread([&] {
    CommandFamily* family = shell.app().families().find_family("app");
    // A missing family or command has to set an answer as well, or get() would wait forever.
    if (!family || !family->has_command(command))
      return answer.set_value(Failure{Json("the app family does not know " + command)});
    family->handle(Invocation{.command = command, .body = Json::object(), .headers = {},
                              .window_label = "main", .webview_label = "main", .grants = {}},
                   Resolver([&answer](InvokeAnswer a) { answer.set_value(std::move(a)); }));
  });
  return answer.get_future().get();
}

TEST(AppFamily, CommandsOutsideTheCapability) {
  TestShell shell;
  const InvokeAnswer icon = call_family_directly(shell, "default_window_icon");
  ASSERT_TRUE(std::holds_alternative<JsonSuccess>(icon));
  const auto id = Json::parse(std::get<JsonSuccess>(icon).json_text).get<ResourceId>();
  // The answer is a resource id, and the image is in the table of "main" because the Invocation
  // names that web view as the caller.
  auto image = shell.app().resources().for_webview("main").get_as<Image>(id);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 32u);
  EXPECT_EQ(image->height, 32u);
  EXPECT_TRUE(image->has_consistent_size());
  const WindowIcon& built_in = default_window_icon();
  // The image keeps its pixels as char and the built-in icon as uint8_t. Where char is signed,
  // byte 255 would compare as -1 against 255, hence the cast. Passing both end iterators makes a
  // difference in length fail too.
  EXPECT_TRUE(std::equal(image->rgba.begin(), image->rgba.end(), built_in.rgba.begin(), built_in.rgba.end(),
                         [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));

  // These exist in the family but answer with a Failure that names the command without its plugin
  // prefix.
  for (const char* command : {"app_show", "app_hide", "set_app_theme", "set_dock_visibility",
                              "remove_data_store", "fetch_data_store_identifiers"}) {
    SCOPED_TRACE(command);
    const InvokeAnswer answer = call_family_directly(shell, command);
    ASSERT_TRUE(std::holds_alternative<Failure>(answer));
    EXPECT_EQ(std::get<Failure>(answer).value,
              "command " + std::string(command) + " is not supported on this platform");
  }
}

}  // namespace
}  // namespace orlith::testing
