#pragma once
// Reads what the drift tests check in a reference written in Markdown: its command sections
// (level-3 headings that are one code span, such as "### `plugin:window|title`") and the error
// texts it quotes (bullets of an "**Errors**" block, each beginning with the quoted text,
// optionally after the word "reason"). Fenced code blocks are skipped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::testing {

struct CommandSection {
  std::string key;
  std::size_t line = 0;  // of the heading, from 1
  // The text of every code span in the section, outside code blocks.
  std::vector<std::string> code_spans;
  bool not_answered = false;  // the section says "**Not answered.**"
};

struct QuotedError {
  std::string text;  // "<...>" marks a part that varies
  std::size_t line = 0;
};

struct MarkdownReference {
  std::vector<CommandSection> commands;
  std::vector<QuotedError> errors;
  // Bullets of an Errors block that do not begin with a code span: "line N: ...".
  std::vector<std::string> malformed;
};

MarkdownReference read_markdown_reference(std::string_view markdown);

// The code spans of one line, with CommonMark's rule for the padding space.
std::vector<std::string> code_spans_of(std::string_view line);

// The fixed parts of a quoted text: what lies around its "<...>" placeholders.
std::vector<std::string> fixed_parts(std::string_view quoted);

}  // namespace orlith::testing
