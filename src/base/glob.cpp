/*
 * Compiles glob text into a flat list of tokens and matches labels by running that list as a state
 * machine. compile() hands the text to Compiler, which decodes it to code points before it looks
 * at any syntax. matches() keeps a set of live positions in the list: position i means that the
 * tokens before i are satisfied, and the position past the last token means a full match. A
 * pattern made of literals alone skips the machine and compares strings.
 */
#include "base/glob.hpp"

#include <bitset>
#include <optional>

namespace orlith {
namespace {

using Token = GlobPattern::Token;
using Kind = Token::Kind;

// Decodes one UTF-8 sequence at `pos` and advances past it; nullopt for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte(pos + i) & 0x3Fu);
  }
  // The bytes C0 AF carry the value 0x2F, below the two-byte minimum of 0x80, so this overlong '/'
  // is refused.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return value;
}

// A label byte that is not valid UTF-8 still counts as one character, but as one that no
// literal or set of a (valid) pattern can name.
char32_t next_label_char(std::string_view label, std::size_t& pos) {
  const std::size_t start = pos;
  if (auto value = decode_utf8(label, pos)) return *value;
  pos = start + 1;
  // Byte 0xFF becomes 0x1100FF, above the last code point. '?', '*' and a negated set still accept
  // it.
  return 0x110000 + static_cast<unsigned char>(label[start]);
}

Token make_token(Kind kind, char32_t value = 0) {
  Token token;
  token.kind = kind;
  token.value = value;
  return token;
}

// Serves one run() per object, because run() moves the tokens out. It keeps only a view, so the
// text must outlive it.
class Compiler {
 public:
  explicit Compiler(std::string_view text) : m_text(text) {}

  Result<std::vector<Token>> run() {
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < m_text.size();) {
      auto value = decode_utf8(m_text, pos);
      if (!value) return fail("glob pattern is not valid UTF-8");
      chars.push_back(*value);
    }
    for (std::size_t i = 0; i < chars.size();) {
      const char32_t c = chars[i];
      // 'a**' fails on its left side and '***' on its right, where a third '*' stands instead of
      // '/' or the end.
      if (c == U'*' && i + 1 < chars.size() && chars[i + 1] == U'*') {
        const bool starts_component = i == 0 || chars[i - 1] == U'/';
        const bool ends_component = i + 2 == chars.size() || chars[i + 2] == U'/';
        if (!starts_component || !ends_component) {
          return fail("'**' must stand as a whole path component in glob pattern");
        }
        if (i + 2 == chars.size()) {
          add(make_token(Kind::kAnyRun));
          i += 2;
        } else {
          add(make_token(Kind::kOptionalComponents));
          add(make_token(Kind::kAnyRun));
          add(make_token(Kind::kLiteral, U'/'));
          i += 3;
        }
      } else if (c == U'*') {
        add(make_token(Kind::kAnyRun));
        ++i;
      } else if (c == U'?') {
        add(make_token(Kind::kAnyChar));
        ++i;
      } else if (c == U'[') {
        auto set = parse_set(chars, i);
        if (!set) return std::unexpected(set.error());
        add(std::move(*set));
      } else {
        add(make_token(Kind::kLiteral, c));
        ++i;
      }
    }
    if (m_tokens.size() > GlobPattern::kMaxTokens) return fail("glob pattern is too long");
    return std::move(m_tokens);
  }

 private:
  void add(Token token) { m_tokens.push_back(std::move(token)); }

  // Reads the set that opens at i and moves i past its ']' only on success. Members become
  // inclusive ranges, a single character being a range of one.
  static Result<Token> parse_set(const std::vector<char32_t>& chars, std::size_t& i) {
    Token token = make_token(Kind::kSet);
    std::size_t pos = i + 1;
    if (pos < chars.size() && chars[pos] == U'!') {
      token.negated = true;
      ++pos;
    }
    bool first = true;
    // The first flag makes a leading ']' a member, so '[]a]' holds ']' and 'a', while '[]' runs to
    // the end and counts as unclosed.
    while (pos < chars.size() && (first || chars[pos] != U']')) {
      first = false;
      const char32_t low = chars[pos];
      // A '-' right before the closing ']' is an ordinary member: '[a-]' holds 'a' and '-'.
      if (pos + 2 < chars.size() && chars[pos + 1] == U'-' && chars[pos + 2] != U']') {
        const char32_t high = chars[pos + 2];
        if (high < low) return fail("glob pattern has a reversed range in '[...]'");
        token.ranges.push_back({low, high});
        pos += 3;
      } else {
        token.ranges.push_back({low, low});
        ++pos;
      }
    }
    if (pos >= chars.size()) return fail("glob pattern has an unclosed '['");
    i = pos + 1;
    return token;
  }

  std::string_view m_text;
  std::vector<Token> m_tokens;
};

bool accepts(const Token& token, char32_t c) {
  switch (token.kind) {
    case Kind::kLiteral:
      return token.value == c;
    case Kind::kAnyChar:
    case Kind::kAnyRun:
      return true;
    case Kind::kSet: {
      bool inside = false;
      for (const auto& range : token.ranges) inside = inside || (range.first <= c && c <= range.last);
      return inside != token.negated;
    }
    case Kind::kOptionalComponents:
      return false;
  }
  return false;
}

using States = std::bitset<GlobPattern::kMaxTokens + 1>;

// Adds the states reachable without consuming a character. Every such move goes forward, so
// one ascending pass suffices.
void close_over(const std::vector<Token>& tokens, States& states) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!states[i]) continue;
    if (tokens[i].kind == Kind::kAnyRun) states.set(i + 1);
    if (tokens[i].kind == Kind::kOptionalComponents) {
      states.set(i + 1);
      states.set(i + 3);
    }
  }
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view text) {
  auto tokens = Compiler(text).run();
  if (!tokens) return std::unexpected(tokens.error());
  // An empty pattern has no tokens and stays literal, so it matches just the empty label.
  bool literal = true;
  for (const auto& token : *tokens) literal = literal && token.kind == Kind::kLiteral;
  return GlobPattern(std::string(text),
                     std::make_shared<const std::vector<Token>>(std::move(*tokens)), literal);
}

bool GlobPattern::matches(std::string_view label) const {
  if (m_literal) return label == m_source;
  // A simulation over the pattern positions: linear in the label for a given pattern, with
  // no backtracking, whatever the label holds.
  const std::vector<Token>& tokens = *m_tokens;
  States current;
  current.set(0);
  close_over(tokens, current);
  for (std::size_t pos = 0; pos < label.size();) {
    const char32_t c = next_label_char(label, pos);
    States next;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (!current[i] || !accepts(tokens[i], c)) continue;
      // A run stays where it is to take more characters; close_over() supplies the step past it.
      next.set(tokens[i].kind == Kind::kAnyRun ? i : i + 1);
    }
    if (next.none()) return false;
    close_over(tokens, next);
    current = next;
  }
  // The end position accepts no further character, so it is live here only if the whole label was
  // consumed.
  return current[tokens.size()];
}

}  // namespace orlith
