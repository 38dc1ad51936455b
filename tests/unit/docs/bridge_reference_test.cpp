// docs/bridge.md is the reference page developers work from. These tests keep it true to the
// compiled shell: it has a section for every command key the capability grants and for no
// other, the granted keys that no handler answers say so with the text they fail with, and every
// error text it quotes is built from the shell's own message texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "commands/command_route.hpp"
#include "markdown_reference.hpp"
#include "source_literals.hpp"
#include "test_shell.hpp"

namespace orlith::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three sources are compared here: the Markdown page in the source tree, the allow table of a
// shell started by the test, and the string literals scanned from src/. The first two tests join
// page and shell by command key, one on the sets of keys and one on what routing does with each
// key. The third needs no running shell and looks the quoted texts up among the literals. The last
// three feed the page reader, the placeholder splitter and the literal scanner small fixed inputs,
// because the earlier results are only as good as those helpers.
const std::filesystem::path kSourceDir = ORLITH_SOURCE_DIR;

// Uses EXPECT, since ASSERT cannot return from a function that has a value to give. An unreadable
// page therefore gives an empty reference, and the tests go on to report that as well.
MarkdownReference bridge_reference() {
  std::ifstream file(kSourceDir / "docs" / "bridge.md", std::ios::binary);
  EXPECT_TRUE(file.is_open()) << "docs/bridge.md cannot be read";
  std::stringstream text;
  text << file.rdbuf();
  return read_markdown_reference(text.str());
}

// The keys the running shell grants: its access authority's table, which start-up built from
// the compiled capability.
std::set<std::string> granted_keys(TestShell& shell) {
  std::set<std::string> keys;
  // The set keeps the keys sorted, which set_difference below relies on.
  for (const auto& [key, entries] : shell.app().access_authority().table().allow_table) keys.insert(key);
  return keys;
}

// Starts each key on a new line, so the list stands below the message it is appended to; an empty
// set adds nothing.
std::string joined(const std::set<std::string>& keys) {
  std::string text;
  for (const auto& key : keys) text += "\n  " + key;
  return text;
}

TEST(BridgeReference, HasASectionForEveryGrantedKeyAndForNoOther) {
  TestShell shell;
  const std::set<std::string> granted = granted_keys(shell);
  // With nothing granted, the search for missing sections would pass without checking anything.
  ASSERT_FALSE(granted.empty());

  std::set<std::string> documented;
  std::set<std::string> twice;
  // Naming a data member of the returned temporary keeps the whole reference alive for the loop.
  // insert reports false in second for a key seen before.
  for (const CommandSection& section : bridge_reference().commands)
    if (!documented.insert(section.key).second) twice.insert(section.key);

  // Each difference finds one direction of drift: with a and b granted and b and c documented,
  // missing gets a and not_granted gets c.
  std::set<std::string> missing;
  std::set<std::string> not_granted;
  std::ranges::set_difference(granted, documented, std::inserter(missing, missing.end()));
  std::ranges::set_difference(documented, granted, std::inserter(not_granted, not_granted.end()));
  EXPECT_THAT(missing, IsEmpty()) << "granted keys without a section in docs/bridge.md:" << joined(missing);
  EXPECT_THAT(not_granted, IsEmpty())
      << "sections of keys the capability does not grant:" << joined(not_granted);
  EXPECT_THAT(twice, IsEmpty()) << "keys with more than one section:" << joined(twice);
}

// Routes each granted key as a call from the main window would be routed, then holds the section
// to the outcome in both directions: a refusal must be documented with its message, and an
// answered key must not be marked as unanswered.
TEST(BridgeReference, GrantedKeysThatNoHandlerAnswersSayWhatTheyFailWith) {
  TestShell shell;
  std::string window_label;
  std::string webview_label;
  // The windows are read on the UI thread and only copies of the labels leave it. The routing
  // below needs both labels, so the lambda must have run by the time this call returns. front()
  // requires at least one open window.
  shell.on_ui_thread([&] {
    const ShellWindow* main = shell.app().windows().windows().front();
    window_label = main->label();
    webview_label = main->webview_label();
  });

  std::map<std::string, const CommandSection*> sections;
  // Kept in a variable because the map stores pointers into its commands; they would dangle if the
  // reference were a temporary of the loop.
  const MarkdownReference reference = bridge_reference();
  // For a repeated key, emplace keeps the first section; the coverage test reports the repetition.
  for (const CommandSection& section : reference.commands) sections.emplace(section.key, &section);

  const std::set<std::string> granted = granted_keys(shell);
  ASSERT_FALSE(granted.empty());
  for (const std::string& key : granted) {
    SCOPED_TRACE(key);
    const auto found = sections.find(key);
    if (found == sections.end()) continue;  // reported by the coverage test
    const CommandSection& section = *found->second;
    // Where a local page of the main window gets: its family and handler, or a dispatch refusal.
    const CommandRoute route = route_command(shell.app().access_authority(), shell.app().families(), key,
                                             window_label, webview_label, LocalPage{});
    if (const auto* refused = std::get_if<Rejection>(&route)) {
      EXPECT_TRUE(section.not_answered) << "line " << section.line << " should say **Not answered.**";
      // Contains compares whole code spans, so the message must stand complete and alone between
      // its backticks; a longer span that includes it does not match.
      EXPECT_THAT(section.code_spans, ::testing::Contains(refused->message))
          << "line " << section.line << " should quote the text the call fails with";
    } else {
      EXPECT_FALSE(section.not_answered) << "line " << section.line << ": the shell answers this key";
    }
  }
}

// Each fixed part is looked up by itself, so a message joined from several literals can still be
// matched: "Command <key> not allowed by ACL" needs "Command " and " not allowed by ACL", wherever
// each occurs.
TEST(BridgeReference, QuotesOnlyErrorTextsTheShellBuilds) {
  const MarkdownReference reference = bridge_reference();
  EXPECT_THAT(reference.malformed, IsEmpty()) << "Errors bullets must begin with the quoted text";
  // Without any quoted error the loop below would pass having checked nothing.
  ASSERT_FALSE(reference.errors.empty());

  const std::vector<std::string> literals = string_literals_under(kSourceDir / "src");
  const auto in_some_literal = [&](const std::string& part) {
    return std::ranges::any_of(literals, [&](const std::string& literal) {
      return literal.find(part) != std::string::npos;
    });
  };
  for (const QuotedError& error : reference.errors) {
    const std::vector<std::string> parts = fixed_parts(error.text);
    // A quote made only of placeholders, such as "<reason>", has no parts, and the inner loop
    // would accept it unseen.
    EXPECT_FALSE(parts.empty()) << "line " << error.line << ": `" << error.text << "` quotes nothing fixed";
    for (const std::string& part : parts)
      EXPECT_TRUE(in_some_literal(part))
          << "line " << error.line << ": \"" << part << "\" of `" << error.text
          << "` is in no string literal of src/; the message changed, or the quote is wrong";
  }
}

// The reader itself, on the forms the reference uses.
TEST(MarkdownReference, ReadsSectionsAndQuotedErrorsOutsideCodeBlocks) {
  const MarkdownReference reference = read_markdown_reference(
      "## Family\n"
      "**Errors**\n"
      "- `shared text` — for every command\n"
      "  continued\n"
      "- reason `` a `quoted` reason `` — for `key`\n"
      "\n"
      "### `plugin:a|b`\n"
      "**Not answered.** Fails with `plugin a not found`.\n"
      "```js\n"
      "### `plugin:in|code`\n"
      "**Errors**\n"
      "- `inside a code block`\n"
      "```\n"
      "#### Detail\n"
      "`still b`\n"
      "### Prose heading `plugin:x|y`\n"
      "`not in a section`\n"
      "**Errors**\n"
      "- no quoted text\n");
  // The heading inside the fence and the one with prose before its code span open no section.
  ASSERT_EQ(reference.commands.size(), 1u);
  EXPECT_EQ(reference.commands[0].key, "plugin:a|b");
  EXPECT_EQ(reference.commands[0].line, 7u);
  EXPECT_TRUE(reference.commands[0].not_answered);
  // The level-4 heading leaves the section open, so "still b" belongs to it; the level-3 prose
  // heading ends it.
  EXPECT_THAT(reference.commands[0].code_spans, ElementsAre("plugin a not found", "still b"));
  ASSERT_EQ(reference.errors.size(), 2u);
  EXPECT_EQ(reference.errors[0].text, "shared text");
  // Double backticks let the text hold single ones, and one padding space is dropped at each end.
  // The later span `key` is not part of the quote.
  EXPECT_EQ(reference.errors[1].text, "a `quoted` reason");
  EXPECT_THAT(reference.malformed, ElementsAre("line 19: - no quoted text"));
}

TEST(MarkdownReference, SplitsQuotedTextsAtPlaceholders) {
  EXPECT_THAT(fixed_parts("Command <key> not allowed by ACL"),
              ElementsAre("Command ", " not allowed by ACL"));
  // The empty piece before the first placeholder is dropped rather than returned as an empty part,
  // which would be found in every literal.
  EXPECT_THAT(fixed_parts("<width>x<height> image"), ElementsAre("x", " image"));
  EXPECT_THAT(fixed_parts("unknown path"), ElementsAre("unknown path"));
  EXPECT_THAT(fixed_parts("a < b <> c"), ElementsAre("a < b <> c"));
  EXPECT_THAT(fixed_parts("<reason>"), IsEmpty());
}

TEST(SourceLiterals, ReadsLiteralsAsTheCompilerDoes) {
  // The sample is a raw string with its own delimiter, so the inner )x" does not end it and its
  // escapes reach the scanner unresolved. The quote in a character literal and the digit separator
  // in 1'000 must not open a literal.
  EXPECT_THAT(string_literals_in(R"cpp(
      // "in a comment" is not a literal
      /* nor "this" */
      const char c = '"';
      int n = 1'000;
      auto a = "one \"quoted\" \\ \x41";
      auto b = "joined " "across"
               " lines";
      auto r = R"x(raw "text" \n)x";
  )cpp"),
              ElementsAre("one \"quoted\" \\ A", "joined across lines", "raw \"text\" \\n"));
}

}  // namespace
}  // namespace orlith::testing
