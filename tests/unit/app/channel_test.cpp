/*
 * Exercises how a Channel delivers messages to a page: small ones travel inside a script, while
 * large ones are parked in the ChannelDataQueue and fetched by the page with a command that
 * carries their id in a header. The tests either use the queue and the fetch command directly or
 * send through a Channel, let the shell settle and read the scripts it ran.
 */
#include <gtest/gtest.h>

#include "bridge/channel.hpp"
#include "test_shell.hpp"

namespace orlith::testing {
namespace {

// The id is text and not a number so that malformed headers can be sent as well.
TestShell::CallOptions with_channel_id(std::string id, std::string origin = "https://app.orlith.cloud") {
  TestShell::CallOptions options;
  options.headers = {{"Shell-Channel-Id", std::move(id)}};
  options.origin = std::move(origin);
  return options;
}

// The main web view's document now.
PageRef main_page(TestShell& shell) {
  // The lambda fills this local by reference, so on_ui_thread has to finish it before returning.
  PageRef page;
  shell.on_ui_thread([&] { page = shell.app().windows().find_by_webview("main")->page(); });
  return page;
}

TEST(ChannelFetch, AnEntryIsFetchedOnceFromAnyOrigin) {
  TestShell shell;
  ChannelDataQueue& queue = shell.app().services().channel_data;
  const PageRef page = main_page(shell);
  const auto json_id = queue.store(page, JsonSuccess{"{\"a\":1}"}).value();
  const auto raw_id = queue.store(page, RawSuccess{std::string("\x01\x02", 2)}).value();
  // The fetch passes the access check from a remote page too.
  EXPECT_EQ(shell.invoke_ok("plugin:__SHELL_CHANNEL__|fetch", Json(), with_channel_id(std::to_string(json_id), "https://evil.example")),
            (Json{{"a", 1}}));
  // A leading "+" is accepted in the id header.
  const InvokeAnswer raw = shell.invoke("plugin:__SHELL_CHANNEL__|fetch", Json(), with_channel_id("+" + std::to_string(raw_id)));
  ASSERT_TRUE(std::holds_alternative<RawSuccess>(raw));
  EXPECT_EQ(std::get<RawSuccess>(raw).bytes, std::string("\x01\x02", 2));
  // The first fetch removed the entry, so the same id now finds nothing, even from the default
  // origin.
  EXPECT_EQ(shell.invoke_error("plugin:__SHELL_CHANNEL__|fetch", Json(), with_channel_id(std::to_string(json_id))),
            "data not found");
}

TEST(ChannelFetch, AMissingOrMalformedIdHeader) {
  TestShell shell;
  // 4294967296 is 2^32, one more than a 32-bit id can hold. Malformed ids get the same message as
  // an absent header.
  for (const char* bad : {"", "-1", "4294967296", "1x", "\x7f"})
    EXPECT_EQ(shell.invoke_error("plugin:__SHELL_CHANNEL__|fetch", Json(), with_channel_id(bad)), "missing channel id header") << bad;
  EXPECT_EQ(shell.invoke_error("plugin:__SHELL_CHANNEL__|fetch", Json()), "missing channel id header");
}

TEST(Channel, SmallMessagesInOrderThenTheEndMark) {
  TestShell shell;
  // Discards the scripts from startup, so the indexes below count only what the channel sends.
  shell.take_scripts();
  {
    // The inner scope matters: destroying the channel sends the end mark, which must happen before
    // the shell settles.
    Channel channel(77, main_page(shell), shell.app().services().scripts, shell.app().services().channel_data);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(channel.send(Json(i)));
  }
  shell.settle();
  const auto scripts = shell.take_scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_EQ(scripts[0], "window.__SHELL_INTERNALS__.runCallback(77, {message: 0, index: 0})");
  EXPECT_EQ(scripts[2], "window.__SHELL_INTERNALS__.runCallback(77, {message: 2, index: 2})");
  // The end mark takes the next number of the same counter, 3 after messages 0 to 2.
  EXPECT_EQ(scripts[3], "window.__SHELL_INTERNALS__.runCallback(77, {end: true, index: 3})");
}

TEST(Channel, LargeMessagesAreFetchedByThePage) {
  TestShell shell;
  shell.take_scripts();
  {
    Channel channel(5, main_page(shell), shell.app().services().scripts, shell.app().services().channel_data);
    // The 8190 characters plus two quotes make 8192 bytes, which is already enough to be fetched.
    ASSERT_TRUE(channel.send(Json(std::string(8190, 'x'))));   // 8192 bytes of JSON text
    ASSERT_TRUE(channel.send_raw(std::string(1023, 'y')));     // under 1024: inline
    ASSERT_TRUE(channel.send_raw(std::string(1024, 'z')));     // fetched
  }
  shell.settle();
  const auto scripts = shell.take_scripts();
  ASSERT_EQ(scripts.size(), 4u);
  EXPECT_NE(scripts[0].find("plugin:__SHELL_CHANNEL__|fetch"), std::string::npos);
  EXPECT_NE(scripts[0].find("index: 0"), std::string::npos);
  EXPECT_NE(scripts[1].find("new Uint8Array(["), std::string::npos);
  EXPECT_NE(scripts[2].find("plugin:__SHELL_CHANNEL__|fetch"), std::string::npos);
}

TEST(ChannelFetch, ParkedDataBelongsToItsDocumentAndIsBounded) {
  TestShell shell;
  ChannelDataQueue& queue = shell.app().services().channel_data;
  const PageRef page = main_page(shell);
  const auto kept = queue.store(page, JsonSuccess{"[1]"}).value();
  // Another document of the same web view, or another web view, finds nothing; the entry
  // stays for its own document.
  EXPECT_FALSE(queue.take(PageRef{page.webview, page.document + 1}, kept));
  EXPECT_FALSE(queue.take(PageRef{"other", page.document}, kept));
  EXPECT_TRUE(queue.take(page, kept));

  // The bound: entries, then bytes; what was parked stays fetchable, and space comes back.
  std::vector<std::uint32_t> ids;
  // The entry kept above was taken, so the page starts empty and exactly kMaxParkedEntries stores
  // fit; the next is refused.
  for (std::size_t i = 0; i < kMaxParkedEntries; ++i) ids.push_back(queue.store(page, JsonSuccess{"[]"}).value());
  const auto refused = queue.store(page, JsonSuccess{"[]"});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kChannelDataFullError);
  EXPECT_TRUE(queue.store(PageRef{"other", 1}, JsonSuccess{"[]"}));  // other pages are not held up
  // Taking one entry frees one place, which the raw store below fills again.
  EXPECT_TRUE(queue.take(page, ids.front()));
  EXPECT_TRUE(queue.store(page, RawSuccess{std::string(1024, 'x')}));
  queue.drop_webview(page.webview);
  // This id was never taken, so only drop_webview can have removed it.
  EXPECT_FALSE(queue.take(page, ids.back()));
}

TEST(Channel, ReferencesHaveOneForm) {
  EXPECT_EQ(Channel::parse_reference(Json("__CHANNEL__:42")).value(), 42u);
  // No digits, a non-number, a negative, a wrong prefix and a number past 32 bits. The error
  // quotes the rejected text.
  for (const char* bad : {"__CHANNEL__:", "__CHANNEL__:x", "__CHANNEL__:-1", "CHANNEL:1", "__CHANNEL__:4294967296"}) {
    auto parsed = Channel::parse_reference(Json(bad));
    ASSERT_FALSE(parsed) << bad;
    EXPECT_EQ(parsed.error().message, "invalid channel value `" + std::string(bad) +
                                          "`, expected a string in the `__CHANNEL__:ID` format");
  }
}

}  // namespace
}  // namespace orlith::testing
