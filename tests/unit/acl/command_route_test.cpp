/*
 * Checks how a command key sent by a page is routed: refused with a text, handed to the
 * application, or handed to a command family. The tests build an AccessAuthority and a lookup of
 * fake families, pass both to route_command with a key, a window label, a web view label and an
 * origin, and mostly compare the result after outcome has flattened it to one line. Expected
 * results come from the oracle's catalogue and granted keys, or from tables written out by hand.
 * The last test covers the key parser alone, without authority or families.
 */
#include "commands/command_route.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "expected_catalogue.hpp"

namespace orlith {
namespace {

// The transparent comparator std::less<> lets has_command look up a string_view without first
// building a std::string.
class FakeFamily : public CommandFamily {
 public:
  FakeFamily(std::string name, std::set<std::string, std::less<>> commands)
      : m_name(std::move(name)), m_commands(std::move(commands)) {}
  std::string_view name() const override { return m_name; }
  bool has_command(std::string_view command) const override {
    return m_commands.contains(command);
  }
  // Routing never runs a handler; the family only has to be found and to know its commands.
  void handle(Invocation, Resolver) override {}

 private:
  std::string m_name;
  std::set<std::string, std::less<>> m_commands;
};

// The families this shell registers, each knowing the commands of its catalogue group except
// the ones it has no handler for; no tray family, no log family.
class FakeFamilies : public CommandFamilyLookup {
 public:
  FakeFamilies() {
    // Written as "family:command", the form the loop below joins; the "plugin:family|command" form
    // would match nothing here.
    const std::set<std::string> unhandled = {"webview:internal_toggle_devtools",
                                             "app:register_listener", "app:remove_listener"};
    for (const auto& group : oracle::kExpectedGroups) {
      // Keeps what follows the first ':' of the group key. Without a colon, find gives npos, npos
      // + 1 wraps to 0, and the whole key is kept.
      const std::string family(group.key.substr(group.key.find(':') + 1));
      if (family == "tray" || family == "log") continue;
      std::set<std::string, std::less<>> commands;
      for (const auto& command : oracle::words(group.commands)) {
        if (!unhandled.contains(family + ":" + command)) commands.insert(command);
      }
      m_families.push_back(std::make_unique<FakeFamily>(family, std::move(commands)));
    }
    // Added by hand so that the channel fetch key has a family to reach; "fetch" is the only
    // command it knows.
    m_families.push_back(std::make_unique<FakeFamily>(
        "__SHELL_CHANNEL__", std::set<std::string, std::less<>>{"fetch"}));
  }
  // The returned pointer is borrowed: the families stay owned by this object. A null result is
  // what lies behind "plugin tray not found".
  CommandFamily* find_family(std::string_view name) const override {
    for (const auto& family : m_families) {
      if (family->name() == name) return family.get();
    }
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<FakeFamily>> m_families;
};

// What the page sees, in one line: the rejection text, or the family and command that answer.
std::string outcome(const CommandRoute& route) {
  // The alternatives are tried in turn, and std::get at the end throws if the route holds none of
  // the three. An application call is really run here, and its message is the outcome; a family
  // call is only described, so no handler runs.
  if (const auto* rejection = std::get_if<Rejection>(&route)) return rejection->message;
  if (const auto* call = std::get_if<AppCall>(&route)) return run_app_command(*call).message;
  const auto& call = std::get<FamilyCall>(route);
  return "reaches " + std::string(call.family->name()) + " " + call.command;
}

struct Page {
  std::string window;
  std::string webview;
  PageOrigin origin;
  std::string description;
};

// Crosses 5 label pairs with 4 origins into 20 pages. The first must stay window "main", web view
// "main", local page, because from_main takes the front as the granted page.
std::vector<Page> pages() {
  const auto remote = [](const std::string& url) { return PageOrigin{RemotePage{*Url::parse(url)}}; };
  std::vector<Page> result;
  // Near misses of "main": other case, a trailing space, and a web view called "main" inside
  // another window, which shows that the web view's label alone earns nothing.
  const std::pair<std::string, std::string> labels[] = {
      {"main", "main"}, {"other", "other"}, {"Main", "Main"}, {"other", "main"}, {"main ", "main"}};
  const std::pair<PageOrigin, std::string> origins[] = {
      {LocalPage{}, "local"},
      {remote("http://app.orlith.cloud/login"), "same host over http"},
      {remote("https://app.orlith.cloud:8443/login"), "another port"},
      {remote("https://login.example.com/"), "another host"}};
  for (const auto& [window, webview] : labels) {
    for (const auto& [origin, name] : origins) {
      result.push_back({window, webview, origin, "window '" + window + "', web view '" + webview +
                                                     "', " + name + " page"});
    }
  }
  return result;
}

class RouteCommand : public ::testing::Test {
 protected:
  // The catalogue is built twice, once for the authority and once to resolve the capabilities
  // against. The result of resolving is dereferenced unchecked, so these tests presuppose that it
  // succeeds.
  RouteCommand()
      : authority(build_permission_catalogue(), *resolve_capabilities(build_permission_catalogue())) {}

  std::string route(std::string_view key, const Page& page) const {
    return outcome(route_command(authority, families, key, page.window, page.webview, page.origin));
  }
  std::string from_main(std::string_view key) const { return route(key, pages().front()); }

  const AccessAuthority authority;
  const FakeFamilies families;
};

TEST_F(RouteCommand, DecidesEveryCatalogueCommandForEveryPage) {
  const auto granted = oracle::words(oracle::kGrantedKeys);
  const std::set<std::string> not_handled = {"plugin:webview|internal_toggle_devtools",
                                             "plugin:app|register_listener",
                                             "plugin:app|remove_listener"};
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.description);
    // Only the window label and the origin count; the web view label is left out on purpose of the
    // expected decision.
    const bool page_granted = page.window == "main" && is_local(page.origin);
    for (const auto& group : oracle::kExpectedGroups) {
      const std::string family(group.key.substr(group.key.find(':') + 1));
      for (const auto& command : oracle::words(group.commands)) {
        const std::string key = "plugin:" + family + "|" + command;
        std::string expected = "reaches " + family + " " + command;
        // The order of the branches mirrors the order of the checks: access first, then the
        // family, then the command. So an ungranted tray command is expected to be "not allowed by
        // ACL", and only a granted one gets as far as the missing family. There is no branch for
        // log, so this holds only while no log key is granted.
        if (!page_granted || std::find(granted.begin(), granted.end(), key) == granted.end()) {
          expected = "Command " + key + " not allowed by ACL";
        } else if (family == "tray") {
          expected = "plugin tray not found";
        } else if (not_handled.contains(key)) {
          expected = "Command " + command + " not found";
        }
        EXPECT_EQ(route(key, page), expected);
      }
    }
  }
}

TEST_F(RouteCommand, HandsTheMatchedGrantsToTheFamily) {
  const auto route = route_command(authority, families, "plugin:window|title", "main", "main",
                                   LocalPage{});
  const auto* call = std::get_if<FamilyCall>(&route);
  ASSERT_TRUE(call);
  // Compares addresses: the call must point at the very object the lookup owns, not at an equal
  // one.
  EXPECT_EQ(call->family, families.find_family("window"));
  EXPECT_EQ(call->command, "title");
  // Stops the test here on any other count, since the next line indexes the first entry.
  ASSERT_EQ(call->entries.size(), 1u);
  EXPECT_EQ(call->entries[0].window_patterns[0].source(), "main");
}

// The whole key is looked up before it is split. "plugin:window|title|x" would parse to window and
// title, which is granted, yet it is refused because the table has no such key.
TEST_F(RouteCommand, ParsesTheKeyAfterTheDecision) {
  const std::pair<std::string, std::string> cases[] = {
      {"plugin:window|title", "reaches window title"},
      {"plugin:window|internal_toggle_maximize", "reaches window internal_toggle_maximize"},
      {"plugin:window|set_title", "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|start_dragging", "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:tray|destroy", "Command plugin:tray|destroy not allowed by ACL"},
      {"plugin:webview|internal_toggle_devtools", "Command internal_toggle_devtools not found"},
      {"plugin:app|register_listener", "Command register_listener not found"},
      {"plugin:log|log", "Command plugin:log|log not allowed by ACL"},
      // Keys that are not in the table as a whole.
      {"plugin:window", "Command plugin:window not allowed by ACL"},
      {"plugin:window|", "Command plugin:window| not allowed by ACL"},
      {"plugin:window|title|", "Command plugin:window|title| not allowed by ACL"},
      {"plugin:window|title|x", "Command plugin:window|title|x not allowed by ACL"},
      {"plugin:WINDOW|title", "Command plugin:WINDOW|title not allowed by ACL"},
      {"plugin:window|Title", "Command plugin:window|Title not allowed by ACL"},
      {"plugin:", "Command plugin: not allowed by ACL"},
      {"plugin:|title", "Command plugin:|title not allowed by ACL"},
      // Keys without the prefix go to the application, which knows no command.
      {"hello", "Command hello not found"},
      {"Plugin:window|title", "Command Plugin:window|title not found"},
      {"window|title", "Command window|title not found"},
      {"", "Command  not found"},
      // The channel fetch passes unchecked, but only as exactly that key.
      {"plugin:__SHELL_CHANNEL__|fetch", "reaches __SHELL_CHANNEL__ fetch"},
      {"plugin:__SHELL_CHANNEL__|fetch|x", "Command plugin:__SHELL_CHANNEL__|fetch|x not allowed by ACL"},
      {"plugin:__SHELL_CHANNEL__|other", "Command plugin:__SHELL_CHANNEL__|other not allowed by ACL"},
      {"plugin:__shell_channel__|fetch", "Command plugin:__shell_channel__|fetch not allowed by ACL"},
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(from_main(key), expected) << key;
}

// Includes the pages that are refused every catalogue command, such as those of window "other" or
// of another host.
TEST_F(RouteCommand, PassesChannelFetchAndAppCommandsFromEveryPage) {
  for (const Page& page : pages()) {
    SCOPED_TRACE(page.description);
    EXPECT_EQ(route(kChannelFetchKey, page), "reaches __SHELL_CHANNEL__ fetch");
    EXPECT_EQ(route("hello", page), "Command hello not found");
  }
}

// With the flag set, an application command needs a table entry too. "hello" is granted to window
// "main" only: there it passes the check and ends as not found, from "other" it is refused, and
// "bye" has no entry at all. The channel fetch stays exempt.
TEST(RouteAppCommand, IsCheckedWhenTheTableAsksForIt) {
  ResolvedTable table;
  table.check_app_commands = true;
  table.allow_table.emplace(
      "hello", std::vector{ResolvedEntry{LocalGrant{}, {*GlobPattern::compile("main")}, {}, {}}});
  const AccessAuthority authority({}, std::move(table));
  const FakeFamilies families;
  // The window label also serves as the web view label, so both change together.
  const auto route = [&](std::string_view key, std::string_view window) {
    return outcome(route_command(authority, families, key, window, window, LocalPage{}));
  };
  EXPECT_EQ(route("hello", "main"), "Command hello not found");
  EXPECT_EQ(route("hello", "other"), "Command hello not allowed by ACL");
  EXPECT_EQ(route("bye", "main"), "Command bye not allowed by ACL");
  EXPECT_EQ(route(kChannelFetchKey, "other"), "reaches __SHELL_CHANNEL__ fetch");
}

// The family runs from the prefix to the first '|', and the command from there to the next '|' or
// the end; "plugin:a|b|c" gives "a" and "b", dropping "c". A missing separator gives an empty
// command, not a failed parse.
TEST(ParseCommandKey, SplitsFamilyAndCommand) {
  struct Case {
    std::string key;
    // Empty when the key doesn't start with exactly "plugin:", whose case and leading spaces
    // count.
    std::optional<std::pair<std::string, std::string>> expected;
  };
  const Case cases[] = {
      {"plugin:window|title", std::pair{"window", "title"}},
      {"plugin:window", std::pair{"window", ""}},
      {"plugin:window|", std::pair{"window", ""}},
      {"plugin:a|b|c", std::pair{"a", "b"}},
      {"plugin:a||c", std::pair{"a", ""}},
      {"plugin:|b", std::pair{"", "b"}},
      {"plugin:", std::pair{"", ""}},
      {"plugin:a:b|c", std::pair{"a:b", "c"}},
      {"hello", std::nullopt},
      {"Plugin:a|b", std::nullopt},
      {"plugin", std::nullopt},
      {" plugin:a|b", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_command_key(c.key);
    // Once both sides agree on having a value, the skip below also guarantees that c.expected can
    // be dereferenced.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.key;
    if (!parsed) continue;
    EXPECT_EQ(parsed->family, c.expected->first) << c.key;
    EXPECT_EQ(parsed->command, c.expected->second) << c.key;
  }
}

}  // namespace
}  // namespace orlith
