/*
 * Turns Markdown text into command sections and quoted error texts in a single pass over its
 * lines. Three things carry over from one line to the next: the open section, whether a fenced
 * block is open, and whether an Errors block is running. Headings, section text and bullets share
 * one code-span scanner that sees a single line at a time, so a span broken across lines is not
 * found. Splitting a quote at its placeholders is a separate step that callers apply to the
 * collected texts.
 */
#include "markdown_reference.hpp"

#include <optional>

namespace orlith::testing {
namespace {

struct Span {
  std::string text;
  std::size_t end = 0;  // just past the closing backticks
};

std::size_t backtick_run(std::string_view line, std::size_t at) {
  std::size_t end = at;
  while (end < line.size() && line[end] == '`') ++end;
  return end - at;
}

// The code span opening at `at`, if it closes on the same line.
std::optional<Span> span_at(std::string_view line, std::size_t at) {
  const std::size_t ticks = backtick_run(line, at);
  // Only a run of exactly the opening length closes the span; other runs are skipped whole as
  // content. In `` a `quoted` reason `` the opener is two long, so the single backticks stay in
  // the text.
  for (std::size_t i = at + ticks; i < line.size();) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    const std::size_t run = backtick_run(line, i);
    if (run == ticks) {
      std::string text(line.substr(at + ticks, i - at - ticks));
      // One space on each side is padding when both are there and the span is not all spaces.
      if (text.size() >= 2 && text.front() == ' ' && text.back() == ' ' &&
          text.find_first_not_of(' ') != std::string::npos)
        text = text.substr(1, text.size() - 2);
      return Span{std::move(text), i + run};
    }
    i += run;
  }
  return std::nullopt;
}

int heading_level(std::string_view line) {
  std::size_t level = 0;
  while (level < line.size() && line[level] == '#') ++level;
  // Zero means no heading. Requiring the space also guarantees that the caller can cut the line at
  // level + 1.
  if (level == 0 || level > 6 || level >= line.size() || line[level] != ' ') return 0;
  return static_cast<int>(level);
}

std::string_view trimmed(std::string_view text) {
  // The carriage return counts as blank because lines are split at the newline alone, which leaves
  // it on the end of CRLF lines.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::vector<std::string> code_spans_of(std::string_view line) {
  std::vector<std::string> spans;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] != '`') {
      ++i;
      continue;
    }
    if (auto span = span_at(line, i)) {
      spans.push_back(std::move(span->text));
      i = span->end;
    } else {
      // An unclosed run is passed over whole, so that its tail is not tried as a shorter opener.
      i += backtick_run(line, i);
    }
  }
  return spans;
}

std::vector<std::string> fixed_parts(std::string_view quoted) {
  std::vector<std::string> parts;
  std::string current;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] == '<') {
      const auto close = quoted.find_first_of("<>", i + 1);
      // A placeholder needs a `>` before any further `<`, and at least one character between them.
      if (close != std::string_view::npos && quoted[close] == '>' && close > i + 1) {
        if (!current.empty()) parts.push_back(std::move(current));
        current.clear();
        // The loop's own increment then steps past the `>`.
        i = close;
        continue;
      }
    }
    current += quoted[i];
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

MarkdownReference read_markdown_reference(std::string_view markdown) {
  MarkdownReference reference;
  // Index of the command section being read; sections end at the next heading of level 1 to 3.
  std::optional<std::size_t> section;
  bool in_code_block = false;
  bool in_errors = false;

  std::size_t number = 0;
  // The bound includes size() so that a last line without a newline is read; after a final newline
  // this gives one more, empty line. Setting start to size() + 1 ends the loop.
  for (std::size_t start = 0; start <= markdown.size();) {
    const auto newline = markdown.find('\n', start);
    const std::string_view line =
        markdown.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    start = newline == std::string_view::npos ? markdown.size() + 1 : newline + 1;
    ++number;

    if (trimmed(line).starts_with("```")) {
      in_code_block = !in_code_block;
      in_errors = false;
      continue;
    }
    if (in_code_block) continue;

    if (const int level = heading_level(line); level > 0) {
      in_errors = false;
      if (level <= 3) section.reset();
      const std::string_view title = trimmed(line.substr(static_cast<std::size_t>(level) + 1));
      const auto span = level == 3 && title.starts_with('`') ? span_at(title, 0) : std::nullopt;
      // The span must fill the title: a heading with words after the span opens no section.
      if (span && span->end == title.size()) {
        section = reference.commands.size();
        reference.commands.push_back({span->text, number, {}, false});
      }
      continue;
    }

    if (section) {
      // Looked up by index on each line, because a push_back may have moved the elements.
      CommandSection& current = reference.commands[*section];
      for (auto& span : code_spans_of(line)) current.code_spans.push_back(std::move(span));
      if (line.find("**Not answered.**") != std::string_view::npos) current.not_answered = true;
    }

    if (trimmed(line) == "**Errors**") {
      in_errors = true;
      continue;
    }
    if (!in_errors) continue;
    if (trimmed(line).empty()) {
      in_errors = false;
      continue;
    }
    // Tested before the bullet check, so an indented bullet also counts as continuation.
    if (line.starts_with("  ")) continue;  // a bullet's continuation
    if (!line.starts_with("- ")) {
      in_errors = false;
      continue;
    }
    std::string_view bullet = line.substr(2);
    if (bullet.starts_with("reason ")) bullet.remove_prefix(7);
    const auto span = bullet.starts_with('`') ? span_at(bullet, 0) : std::nullopt;
    if (!span || span->text.empty()) {
      reference.malformed.push_back("line " + std::to_string(number) + ": " + std::string(line));
      continue;
    }
    reference.errors.push_back({span->text, number});
  }
  return reference;
}

}  // namespace orlith::testing
