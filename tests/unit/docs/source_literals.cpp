/*
 * Walks C++ source with one cursor, which each reading step moves past what it consumed. Comments
 * and character literals are stepped over as units, so a quote mark inside them does not open a
 * string. At an opening quote the scanner looks back at the word before it to choose between raw
 * and escaped reading, then appends the plain literals that follow. The folder search runs a new
 * scanner on each source file and pools the results without noting where a literal came from.
 */
#include "source_literals.hpp"

#include <cctype>
#include <fstream>
#include <sstream>

namespace orlith::testing {
namespace {

bool is_identifier_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Gives -1 for anything that is not a hex digit, which is what ends the \x loop in cooked_literal.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Scanner {
 public:
  explicit Scanner(std::string_view source) : m_text(source) {}

  std::vector<std::string> literals() {
    std::vector<std::string> found;
    while (m_at < m_text.size()) {
      const char c = m_text[m_at];
      if (starts_with("//")) {
        skip_past("\n");
      } else if (starts_with("/*")) {
        skip_past("*/");
      } else if (c == '"') {
        found.push_back(joined_literal());
      } else if (c == '\'' && (m_at == 0 || !is_identifier_char(m_text[m_at - 1]))) {
        // A character literal; after a digit or letter it is a digit separator (1'000).
        skip_quoted('\'');
      } else {
        ++m_at;
      }
    }
    return found;
  }

 private:
  bool starts_with(std::string_view text) const { return m_text.substr(m_at).starts_with(text); }

  void skip_past(std::string_view end) {
    // A missing end moves the cursor to the end of the text, which stops the scan.
    const auto found = m_text.find(end, m_at);
    m_at = found == std::string_view::npos ? m_text.size() : found + end.size();
  }

  void skip_quoted(char quote) {
    // A backslash takes the next character with it, so '\'' does not close early. A newline also
    // stops the skip, which keeps an unclosed quote from swallowing later lines.
    for (++m_at; m_at < m_text.size() && m_text[m_at] != quote && m_text[m_at] != '\n'; ++m_at)
      if (m_text[m_at] == '\\') ++m_at;
    ++m_at;
  }

  bool raw_literal_here() const {
    // R"delimiter( ... )delimiter", with an optional u8, u, U or L before the R.
    if (m_at == 0 || m_text[m_at - 1] != 'R') return false;
    // Goes back over the whole word, so that an identifier which merely ends in R, as in BAR"x",
    // is not taken for a raw prefix.
    std::size_t prefix = m_at - 1;
    while (prefix > 0 && is_identifier_char(m_text[prefix - 1])) --prefix;
    const std::string_view word = m_text.substr(prefix, m_at - prefix);
    return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
  }

  std::string raw_literal() {
    const auto open = m_text.find('(', m_at);
    if (open == std::string_view::npos) {
      m_at = m_text.size();
      return {};
    }
    // The delimiter is what stands between the quote and the parenthesis: R"x( is closed by )x",
    // and no shorter sequence ends it.
    const std::string close = ")" + std::string(m_text.substr(m_at + 1, open - m_at - 1)) + "\"";
    const auto end = m_text.find(close, open);
    std::string text(m_text.substr(open + 1, end - open - 1));
    m_at = end == std::string_view::npos ? m_text.size() : end + close.size();
    return text;
  }

  std::string cooked_literal() {
    std::string text;
    // Enters with the cursor on the opening quote and leaves it one past the closing quote or the
    // newline that ended the text.
    for (++m_at; m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\n'; ++m_at) {
      if (m_text[m_at] != '\\' || m_at + 1 >= m_text.size()) {
        text += m_text[m_at];
        continue;
      }
      const char escaped = m_text[++m_at];
      switch (escaped) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '0': text += '\0'; break;
        case 'x': {
          int value = 0;
          // Takes hex digits for as long as they last, as C++ does: \x41 gives 4 * 16 + 1 = 65,
          // the letter A.
          while (m_at + 1 < m_text.size() && hex_value(m_text[m_at + 1]) >= 0)
            value = value * 16 + hex_value(m_text[++m_at]);
          text += static_cast<char>(value);
          break;
        }
        default: text += escaped;  // \\, \", \' and the rest stand for themselves here
      }
    }
    ++m_at;
    return text;
  }

  // One literal, and those that follow it separated only by white space, as one text.
  std::string joined_literal() {
    std::string text = raw_literal_here() ? raw_literal() : cooked_literal();
    for (;;) {
      // Looks ahead with a separate index, so the cursor moves only if another literal follows.
      // White space includes newlines, so a message split over several source lines becomes one
      // text.
      std::size_t next = m_at;
      while (next < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[next])) != 0) ++next;
      if (next >= m_text.size() || m_text[next] != '"') return text;
      m_at = next;
      text += cooked_literal();
    }
  }

  std::string_view m_text;
  std::size_t m_at = 0;
};

}  // namespace

std::vector<std::string> string_literals_in(std::string_view source) { return Scanner(source).literals(); }

std::vector<std::string> string_literals_under(const std::filesystem::path& folder) {
  std::vector<std::string> all;
  // Throws a filesystem_error if the folder does not exist, which fails the calling test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    for (auto& literal : string_literals_in(text.str())) all.push_back(std::move(literal));
  }
  return all;
}

}  // namespace orlith::testing
