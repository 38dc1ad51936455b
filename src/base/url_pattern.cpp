#include "base/url_pattern.hpp"

#include <algorithm>
#include <optional>
#include <set>

namespace orlith {
namespace {

// Component texts, compiled matchers and the value list in test are all indexed by this order, so
// a change here has to be made there too. It is unscoped so that its values serve directly as
// indexes.
enum Component : std::size_t {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kComponentCount,
};

constexpr std::array<std::string_view, 6> kSpecialSchemes = {"ftp", "file", "http",
                                                              "https", "ws", "wss"};

// ---------------------------------------------------------------------------------------------
// Tokens. The whole constructor string is read leniently (a lone ":" or a trailing "\" is just
// a character there); each component's own text is then read strictly.

enum class TokenType { kOpen, kClose, kName, kChar, kEscapedChar, kOtherModifier, kAsterisk, kEnd, kInvalidChar };

// The index is where the token starts in the input, counting the ':' or '\' that value leaves out,
// so cutting the input at indexes gives back pattern text that can be tokenized again. The value
// is a view, so the input must outlive the tokens.
struct Token {
  TokenType type;
  std::size_t index;
  std::string_view value;
};

// A digit cannot come first, so the ':' in "localhost:8080" stands alone and can introduce a port
// instead of naming a group.
bool is_name_char(char c, bool first) {
  if (c == '$' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return !first && c >= '0' && c <= '9';
}

// The result ends with a kEnd token even for empty input, and both parsers rely on that last
// token. A '(' is refused in either mode.
Result<std::vector<Token>> tokenize(std::string_view input, bool lenient) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const auto add = [&](TokenType type, std::size_t length) {
    tokens.push_back({type, i, input.substr(i, length)});
    i += length;
  };
  while (i < input.size()) {
    switch (input[i]) {
      case '*': add(TokenType::kAsterisk, 1); break;
      case '+':
      case '?': add(TokenType::kOtherModifier, 1); break;
      case '{': add(TokenType::kOpen, 1); break;
      case '}': add(TokenType::kClose, 1); break;
      case '(': return fail("regular-expression groups are not supported in URL patterns");
      case '\\':
        if (i + 1 == input.size()) {
          if (!lenient) return fail("URL pattern ends in an unfinished escape");
          add(TokenType::kInvalidChar, 1);
        } else {
          // Two characters are consumed but only the second becomes the value, so "\*" is a
          // literal star. The index stays on the backslash, which keeps the escape when the
          // component text is cut out.
          tokens.push_back({TokenType::kEscapedChar, i, input.substr(i + 1, 1)});
          i += 2;
        }
        break;
      case ':': {
        std::size_t end = i + 1;
        while (end < input.size() && is_name_char(input[end], end == i + 1)) ++end;
        if (end == i + 1) {
          if (!lenient) return fail("URL pattern has a ':' without a group name");
          add(TokenType::kInvalidChar, 1);
        } else {
          tokens.push_back({TokenType::kName, i, input.substr(i + 1, end - i - 1)});
          i = end;
        }
        break;
      }
      default: add(TokenType::kChar, 1); break;
    }
  }
  tokens.push_back({TokenType::kEnd, input.size(), {}});
  return tokens;
}

// ---------------------------------------------------------------------------------------------
// Canonical forms of literal text, per component, as the URL parser would write it.

using Encoder = Result<std::string> (*)(std::string_view);

// No set used here contains '%', so an escape already written in the pattern, such as "%20", stays
// as it is and does not turn into "%2520".
std::string percent_encode(std::string_view text, std::string_view encode_set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (encode_set.find(c) == std::string_view::npos) {
      out += c;
    } else {
      // The cast makes the value 0 to 255 before the shift. A space, 0x20, gives the digits 2 and
      // 0 and so "%20".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// An encoder sees one literal piece at a time, so the rule that a letter comes first applies to
// each piece: "http{s}?" has "http" and "s" checked separately. Empty text passes and stays empty.
Result<std::string> encode_protocol(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const char l = lower(c);
    const bool alpha = l >= 'a' && l <= 'z';
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!alpha && (out.empty() || !other)) return fail("URL pattern has an invalid scheme");
    out += l;
  }
  return out;
}

// Characters that would end or split a host are refused, not escaped, and '%' is among them.
// Letters are lowercased so that "Example.COM" can match a parsed domain.
Result<std::string> encode_hostname(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(" #%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
      return fail("URL pattern has an invalid host");
    }
    out += lower(c);
  }
  return out;
}

// The piece may be just part of an address next to a wildcard, so only its characters are checked
// and not the shape of the address.
Result<std::string> encode_ipv6_hostname(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const char l = lower(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == '[' || l == ']' || l == ':')) {
      return fail("URL pattern has an invalid IPv6 host");
    }
    out += l;
  }
  return out;
}

// Goes through a number so that "0080" becomes "80", the form test compares with. The limit is
// tested after every digit, which also rules out overflow; empty text stays empty and does not
// become "0".
Result<std::string> encode_port(std::string_view text) {
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return fail("URL pattern has an invalid port");
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > 65535) return fail("URL pattern has an invalid port");
  }
  return text.empty() ? std::string() : std::to_string(value);
}

// Backslashes are turned into slashes first, as the URL parser treats them in special URLs. One
// reaches this point only if the pattern escapes it.
Result<std::string> encode_special_path(std::string_view text) {
  std::string slashed(text);
  for (char& c : slashed) {
    if (c == '\\') c = '/';
  }
  return percent_encode(slashed, " \"#<>?`{}");
}

// Literal text of an opaque path is compared exactly as written; the function exists to fit the
// Encoder signature.
Result<std::string> encode_opaque_path(std::string_view text) { return std::string(text); }
Result<std::string> encode_search(std::string_view text) { return percent_encode(text, " \"#<>"); }
Result<std::string> encode_hash(std::string_view text) { return percent_encode(text, " \"<>`"); }
Result<std::string> encode_userinfo(std::string_view text) {
  return percent_encode(text, " \"#<>?`{}/:;=@[\\]^|");
}

// ---------------------------------------------------------------------------------------------
// A component's pattern text into parts, then into the automaton that matches it.

struct Options {
  char delimiter = '\0';  // what a ":name" group does not cross ('\0': nothing)
  char prefix = '\0';     // the character that belongs to the group that follows it
};

enum class Modifier { kNone, kOptional, kZeroOrMore, kOneOrMore };
enum class PartType { kFixed, kSegmentWildcard, kFullWildcard };

// A kFixed part uses only value. The two wildcard types use prefix and suffix, literal text that
// is repeated or left out together with the group. All of it is already encoded.
struct Part {
  PartType type = PartType::kFixed;
  Modifier modifier = Modifier::kNone;
  std::string value;
  std::string prefix;
  std::string suffix;
};

// Literal characters collect in m_pending so that a whole run reaches the encoder as one piece.
// They must be flushed before a part is pushed, or the text would end up behind the group that
// follows it. A parser serves for one run, as the parts are moved out.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, Encoder encode, Options options)
      : m_tokens(std::move(tokens)), m_encode(encode), m_options(options) {}

  Result<std::vector<Part>> run() {
    while (m_index < m_tokens.size()) {
      // Held back until the next token is known, since it may belong to a group. As a special
      // path, "/books/:id?" becomes the fixed text "/books" and an optional group with the prefix
      // "/", so both "/books" and "/books/7" match.
      const Token* char_token = take(TokenType::kChar);
      const Token* name = take(TokenType::kName);
      // Not tried after a name, so that the '*' of ":id*" is left for take_modifier. In "**" the
      // first star is the wildcard and the second its modifier.
      const Token* wildcard = name ? nullptr : take(TokenType::kAsterisk);
      if (name || wildcard) {
        std::string prefix = char_token ? std::string(char_token->value) : std::string();
        // A prefix option of '\0' equals no character, because compile admits only printable
        // ASCII; the character then always stays ordinary text.
        if (!prefix.empty() && prefix[0] != m_options.prefix) {
          m_pending += prefix;
          prefix.clear();
        }
        if (auto done = flush_pending(); !done) return std::unexpected(done.error());
        const Token* modifier = take_modifier();
        if (auto done = add_part(prefix, name, wildcard, "", modifier); !done) {
          return std::unexpected(done.error());
        }
        continue;
      }
      const Token* fixed = char_token ? char_token : take(TokenType::kEscapedChar);
      if (fixed) {
        m_pending += fixed->value;
        continue;
      }
      if (take(TokenType::kOpen)) {
        // Braces give the prefix and suffix outright, whatever m_options.prefix is. If there is no
        // name or wildcard inside, this call reads all the text and the suffix comes out empty.
        std::string prefix = take_text();
        name = take(TokenType::kName);
        wildcard = name ? nullptr : take(TokenType::kAsterisk);
        std::string suffix = take_text();
        if (!take(TokenType::kClose)) return fail("URL pattern has an unclosed '{'");
        const Token* modifier = take_modifier();
        if (auto done = add_part(prefix, name, wildcard, suffix, modifier); !done) {
          return std::unexpected(done.error());
        }
        continue;
      }
      // Nothing but the end token may be left here. Taking it moves m_index past the last token,
      // which ends the loop.
      if (auto done = flush_pending(); !done) return std::unexpected(done.error());
      if (!take(TokenType::kEnd)) return fail("URL pattern has a misplaced '}', '?' or '+'");
    }
    return std::move(m_parts);
  }

 private:
  // Returns null and stays put when the type differs. The pointer leads into m_tokens, which does
  // not change after construction, so it stays valid for the whole run.
  const Token* take(TokenType type) {
    if (m_index >= m_tokens.size() || m_tokens[m_index].type != type) return nullptr;
    return &m_tokens[m_index++];
  }
  const Token* take_modifier() {
    const Token* token = take(TokenType::kOtherModifier);
    return token ? token : take(TokenType::kAsterisk);
  }
  std::string take_text() {
    std::string text;
    for (;;) {
      const Token* token = take(TokenType::kChar);
      if (!token) token = take(TokenType::kEscapedChar);
      if (!token) return text;
      text += token->value;
    }
  }

  Result<void> flush_pending() {
    if (m_pending.empty()) return {};
    auto encoded = m_encode(m_pending);
    if (!encoded) return std::unexpected(encoded.error());
    m_pending.clear();
    m_parts.push_back({PartType::kFixed, Modifier::kNone, std::move(*encoded), {}, {}});
    return {};
  }

  Result<void> add_part(const std::string& prefix, const Token* name, const Token* wildcard,
                        const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::kNone;
    if (modifier_token) {
      const char c = modifier_token->value[0];
      modifier = c == '?' ? Modifier::kOptional
                          : (c == '*' ? Modifier::kZeroOrMore : Modifier::kOneOrMore);
    }
    // Braces with neither group nor modifier change nothing: "a{b}c" joins m_pending and is
    // encoded as the single literal "abc".
    if (!name && !wildcard && modifier == Modifier::kNone) {
      m_pending += prefix;
      return {};
    }
    if (auto done = flush_pending(); !done) return done;
    if (!name && !wildcard) {
      if (prefix.empty()) return {};
      auto encoded = m_encode(prefix);
      if (!encoded) return std::unexpected(encoded.error());
      m_parts.push_back({PartType::kFixed, modifier, std::move(*encoded), {}, {}});
      return {};
    }
    // Wildcards are named "0", "1" and so on, which cannot clash with a written name because those
    // never start with a digit. The check covers one component, so hostname and pathname may use
    // the same name.
    std::string group_name = name ? std::string(name->value) : std::to_string(m_next_number++);
    if (!m_names.insert(std::move(group_name)).second) {
      return fail("URL pattern names the same group twice");
    }
    auto encoded_prefix = m_encode(prefix);
    if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
    auto encoded_suffix = m_encode(suffix);
    if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
    m_parts.push_back({wildcard ? PartType::kFullWildcard : PartType::kSegmentWildcard, modifier,
                       {}, std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return {};
  }

  std::vector<Token> m_tokens;
  Encoder m_encode;
  Options m_options;
  std::size_t m_index = 0;
  std::vector<Part> m_parts;
  std::string m_pending;
  std::set<std::string> m_names;
  std::size_t m_next_number = 0;
};

using Instruction = UrlPattern::Instruction;
using Op = Instruction::Op;

// Writes one flat program. kSplit continues at both x and y and kJump at x, while an instruction
// that consumes a character continues at the next index. The closing kMatch therefore also
// guarantees that such an instruction has a successor.
class ProgramBuilder {
 public:
  explicit ProgramBuilder(char delimiter) : m_delimiter(delimiter) {}

  std::vector<Instruction> build(const std::vector<Part>& parts) {
    for (const Part& part : parts) add_part(part);
    emit(Op::kMatch);
    return std::move(m_program);
  }

 private:
  std::uint32_t here() const { return static_cast<std::uint32_t>(m_program.size()); }
  std::uint32_t emit(Op op, char byte = 0) {
    Instruction instruction;
    instruction.op = op;
    instruction.byte = byte;
    m_program.push_back(instruction);
    return here() - 1;
  }
  void literal(std::string_view text) {
    for (const char c : text) emit(Op::kByte, c);
  }

  // Puts the control flow of a modifier around whatever body emits. Targets are filled in
  // afterwards through indexes, not references, because emitting can move the vector. An optional
  // "a" becomes 0: split to 1 or 2, 1: byte a, 2: whatever follows.
  template <class Body>
  void repeat(Modifier modifier, Body body) {
    switch (modifier) {
      case Modifier::kNone:
        body();
        return;
      case Modifier::kOptional: {
        const auto split = emit(Op::kSplit);
        body();
        m_program[split].x = split + 1;
        m_program[split].y = here();
        return;
      }
      // For a body of one instruction this gives 0: split to 1 or 3, 1: body, 2: jump to 0, 3:
      // whatever follows. If the body can itself match nothing, the loop consumes no input; the
      // seen table in matches keeps it from running forever.
      case Modifier::kZeroOrMore: {
        const auto split = emit(Op::kSplit);
        body();
        const auto jump = emit(Op::kJump);
        m_program[jump].x = split;
        m_program[split].x = split + 1;
        m_program[split].y = here();
        return;
      }
      // The body comes before the split, so it has to match once before the way out is reachable.
      case Modifier::kOneOrMore: {
        const auto start = here();
        body();
        const auto split = emit(Op::kSplit);
        m_program[split].x = start;
        m_program[split].y = here();
        return;
      }
    }
  }

  void add_part(const Part& part) {
    if (part.type == PartType::kFixed) {
      repeat(part.modifier, [&] { literal(part.value); });
      return;
    }
    // "*" accepts empty text, while ":name" needs at least one character and does not cross the
    // delimiter if the component has one.
    const auto group = [&] {
      if (part.type == PartType::kFullWildcard) {
        repeat(Modifier::kZeroOrMore, [&] { emit(Op::kAny); });
      } else if (m_delimiter == '\0') {
        repeat(Modifier::kOneOrMore, [&] { emit(Op::kAny); });
      } else {
        repeat(Modifier::kOneOrMore, [&] { emit(Op::kAnyExcept, m_delimiter); });
      }
    };
    if (part.prefix.empty() && part.suffix.empty()) {
      repeat(part.modifier, group);
    } else if (part.modifier == Modifier::kNone || part.modifier == Modifier::kOptional) {
      repeat(part.modifier, [&] {
        literal(part.prefix);
        group();
        literal(part.suffix);
      });
    } else {
      // A repeated group with a prefix or suffix: the separators stand between repetitions.
      const Modifier outer =
          part.modifier == Modifier::kZeroOrMore ? Modifier::kOptional : Modifier::kNone;
      // With the prefix "/" and no suffix, '+' accepts "/a" and "/a/b" but not empty text; with
      // '*' the whole may also be absent. The group is emitted twice, once for the first round and
      // once inside the loop.
      repeat(outer, [&] {
        literal(part.prefix);
        group();
        repeat(Modifier::kZeroOrMore, [&] {
          literal(part.suffix);
          literal(part.prefix);
          group();
        });
        literal(part.suffix);
      });
    }
  }

  char m_delimiter;
  std::vector<Instruction> m_program;
};

// The text need only live for this call: tokens view it, but parts and instructions hold their own
// characters.
Result<UrlPattern::ComponentMatcher> compile_component(std::string_view text, Encoder encode,
                                                       Options options) {
  auto tokens = tokenize(text, false);
  if (!tokens) return std::unexpected(tokens.error());
  auto parts = PatternParser(std::move(*tokens), encode, options).run();
  if (!parts) return std::unexpected(parts.error());
  return UrlPattern::ComponentMatcher{ProgramBuilder(options.delimiter).build(*parts)};
}

// Asks the compiled program and not the text, so "http{s}?" and "*" also count as special.
bool matches_special_scheme(const UrlPattern::ComponentMatcher& protocol) {
  for (const auto scheme : kSpecialSchemes) {
    if (protocol.matches(scheme)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The constructor string split into component texts.

using ComponentTexts = std::array<std::optional<std::string>, kComponentCount>;

enum class State { kInit, kProtocol, kAuthority, kUsername, kPassword, kHostname, kPort, kPathname, kSearch, kHash, kDone };

// Called only for states that collect text, which leaves kHash as the one that reaches the
// default.
Component component_of(State state) {
  switch (state) {
    case State::kProtocol: return kProtocol;
    case State::kUsername: return kUsername;
    case State::kPassword: return kPassword;
    case State::kHostname: return kHostname;
    case State::kPort: return kPort;
    case State::kPathname: return kPathname;
    case State::kSearch: return kSearch;
    default: return kHash;
  }
}

// Splits by tokens, so a '?' that modifies a group or a ':' that starts a name does not end a
// component. Some states only look ahead: they scan for a deciding character, then rewind to the
// component's start and read it again in the right state. It works on offsets, so the tokens must
// come from the same input.
class ConstructorStringParser {
 public:
  ConstructorStringParser(std::string_view input, std::vector<Token> tokens)
      : m_input(input), m_tokens(std::move(tokens)) {}

  Result<ComponentTexts> run() {
    while (m_index < m_tokens.size()) {
      m_increment = 1;
      if (m_tokens[m_index].type == TokenType::kEnd) {
        // No scheme separator was found, so the text is read again from the start as a hash,
        // search or path. Such a result has no protocol, and compile refuses it.
        if (m_state == State::kInit) {
          rewind();
          if (is_char(m_index, '#')) {
            change_state(State::kHash, 1);
          } else if (is_search_prefix()) {
            change_state(State::kSearch, 1);
          } else {
            change_state(State::kPathname, 0);
          }
          m_index += m_increment;
          continue;
        }
        // The end arrived without '@', '/', '?' or '#', so everything since the authority began is
        // host and is read again as such.
        if (m_state == State::kAuthority) {
          rewind_and_set(State::kHostname);
          m_index += m_increment;
          continue;
        }
        change_state(State::kDone, 0);
        break;
      }
      // Tokens between braces are passed over, so a '/' or ':' in there cannot split the string.
      // The closing brace does reach step, where it matches none of the separators.
      if (m_tokens[m_index].type == TokenType::kOpen) {
        ++m_group_depth;
        m_index += m_increment;
        continue;
      }
      if (m_group_depth > 0) {
        if (m_tokens[m_index].type != TokenType::kClose) {
          m_index += m_increment;
          continue;
        }
        --m_group_depth;
      }
      if (auto done = step(); !done) return std::unexpected(done.error());
      m_index += m_increment;
    }
    if (m_result[kHostname] && !m_result[kPort]) m_result[kPort] = "";
    return std::move(m_result);
  }

 private:
  Result<void> step() {
    switch (m_state) {
      case State::kInit:
        // The ':' proves that there is a scheme, so the text is read again from the start to
        // collect it.
        if (is_char(m_index, ':')) rewind_and_set(State::kProtocol);
        break;
      case State::kProtocol:
        if (is_char(m_index, ':')) {
          // Compiled here, ahead of the real compilation, because the split depends on it: after
          // "https:" an authority follows even without "//", while after "data:" the rest is a
          // path.
          auto protocol = compile_component(component_text(), encode_protocol, {});
          if (!protocol) return std::unexpected(protocol.error());
          m_special = matches_special_scheme(*protocol);
          if (is_char(m_index + 1, '/') && is_char(m_index + 2, '/')) {
            change_state(State::kAuthority, 3);
          } else {
            change_state(m_special ? State::kAuthority : State::kPathname, 1);
          }
        }
        break;
      case State::kAuthority:
        // An '@' before the first '/', '?' or '#' means that the authority opens with a username;
        // otherwise it is all host and port.
        if (is_char(m_index, '@')) {
          rewind_and_set(State::kUsername);
        } else if (is_char(m_index, '/') || is_search_prefix() || is_char(m_index, '#')) {
          rewind_and_set(State::kHostname);
        }
        break;
      case State::kUsername:
        if (is_char(m_index, ':')) {
          change_state(State::kPassword, 1);
        } else if (is_char(m_index, '@')) {
          change_state(State::kHostname, 1);
        }
        break;
      case State::kPassword:
        if (is_char(m_index, '@')) change_state(State::kHostname, 1);
        break;
      case State::kHostname:
        // Counts brackets so that a ':' inside an IPv6 address does not start the port.
        if (is_char(m_index, '[')) {
          ++m_bracket_depth;
        } else if (is_char(m_index, ']')) {
          --m_bracket_depth;
        } else if (is_char(m_index, ':') && m_bracket_depth == 0) {
          change_state(State::kPort, 1);
        } else {
          leave_for_path_query_or_hash(true);
        }
        break;
      case State::kPort:
        leave_for_path_query_or_hash(true);
        break;
      case State::kPathname:
        leave_for_path_query_or_hash(false);
        break;
      case State::kSearch:
        if (is_char(m_index, '#')) change_state(State::kHash, 1);
        break;
      case State::kHash:
      case State::kDone:
        break;
    }
    return {};
  }

  void leave_for_path_query_or_hash(bool path_may_start) {
    if (path_may_start && is_char(m_index, '/')) {
      change_state(State::kPathname, 0);
    } else if (is_search_prefix()) {
      change_state(State::kSearch, 1);
    } else if (is_char(m_index, '#')) {
      change_state(State::kHash, 1);
    }
  }

  // An index past the end yields the kEnd token, whose empty value equals no character, so callers
  // can look ahead without a bounds check.
  const Token& token_at(std::size_t index) const {
    return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
  }
  // A character of URL syntax: plain, escaped or left over from a lenient read, never a
  // pattern token.
  bool is_char(std::size_t index, char value) const {
    const Token& token = token_at(index);
    if (token.value.size() != 1 || token.value[0] != value) return false;
    return token.type == TokenType::kChar || token.type == TokenType::kEscapedChar ||
           token.type == TokenType::kInvalidChar;
  }
  // "?" starts the query unless it is the modifier of the group or wildcard before it.
  bool is_search_prefix() const {
    if (is_char(m_index, '?')) return true;
    if (m_tokens[m_index].value != "?") return false;
    if (m_index == 0) return true;
    const TokenType previous = m_tokens[m_index - 1].type;
    return previous != TokenType::kName && previous != TokenType::kClose &&
           previous != TokenType::kAsterisk;
  }

  // Cuts the source text, not the token values, so escapes and braces survive for the strict read
  // in compile_component.
  std::string component_text() const {
    const std::size_t start = token_at(m_component_start).index;
    return std::string(m_input.substr(start, m_tokens[m_index].index - start));
  }

  // The increment becomes 0 because run adds it after every step; with 1 the first token of the
  // component would be skipped.
  void rewind() {
    m_index = m_component_start;
    m_increment = 0;
  }
  void rewind_and_set(State state) {
    rewind();
    m_state = state;
  }

  // Stores the text of the component being left, then skips the given number of separator tokens.
  // The text has to be cut before m_index and m_component_start move.
  void change_state(State next, std::size_t skip) {
    const auto in = [](State state, std::initializer_list<State> states) {
      return std::find(states.begin(), states.end(), state) != states.end();
    };
    using S = State;
    if (!in(m_state, {S::kInit, S::kAuthority, S::kDone})) {
      m_result[component_of(m_state)] = component_text();
    }
    if (m_state != S::kInit && next != S::kDone) {
      const bool before_host = in(m_state, {S::kProtocol, S::kAuthority, S::kUsername, S::kPassword});
      const bool before_path = before_host || in(m_state, {S::kHostname, S::kPort});
      const bool before_query = before_path || m_state == S::kPathname;
      if (before_host && in(next, {S::kPort, S::kPathname, S::kSearch, S::kHash}) &&
          !m_result[kHostname]) {
        m_result[kHostname] = "";
      }
      if (before_path && in(next, {S::kSearch, S::kHash}) && !m_result[kPathname]) {
        m_result[kPathname] = m_special ? "/" : "";
      }
      if (before_query && next == S::kHash && !m_result[kSearch]) m_result[kSearch] = "";
    }
    m_state = next;
    m_index += skip;
    m_component_start = m_index;
    m_increment = 0;
  }

  std::string_view m_input;
  std::vector<Token> m_tokens;
  ComponentTexts m_result;
  std::size_t m_component_start = 0;
  std::size_t m_index = 0;
  std::size_t m_increment = 1;
  std::size_t m_group_depth = 0;
  int m_bracket_depth = 0;
  bool m_special = false;
  State m_state = State::kInit;
};

// The bracket may also come right after an opening brace or a backslash, as in "{[" and "\[".
bool is_ipv6_pattern(std::string_view text) {
  if (text.size() < 2) return false;
  return text[0] == '[' || ((text[0] == '{' || text[0] == '\\') && text[1] == '[');
}

}  // namespace

bool UrlPattern::ComponentMatcher::matches(std::string_view text) const {
  // Runs all live threads of the automaton in lockstep over the text.
  const std::size_t size = program.size();
  std::vector<std::uint32_t> current;
  std::vector<std::uint32_t> next;
  // Holds the last generation in which each instruction was visited, so nothing needs clearing
  // between characters. The start value of all ones differs from generation 0.
  std::vector<std::size_t> seen(size, static_cast<std::size_t>(-1));
  std::vector<std::uint32_t> stack;
  std::size_t generation = 0;
  const auto add = [&](std::vector<std::uint32_t>& list, std::uint32_t start) {
    stack.push_back(start);
    while (!stack.empty()) {
      const std::uint32_t pc = stack.back();
      stack.pop_back();
      // Visits an instruction at most once per text position. This ends loops that consume nothing
      // and bounds the work by program size times text length, however the pattern is nested.
      if (seen[pc] == generation) continue;
      seen[pc] = generation;
      const Instruction& instruction = program[pc];
      if (instruction.op == Op::kJump) {
        stack.push_back(instruction.x);
      } else if (instruction.op == Op::kSplit) {
        stack.push_back(instruction.y);
        stack.push_back(instruction.x);
      } else {
        list.push_back(pc);
      }
    }
  };
  // Reads instruction 0, so the program must not be empty; ProgramBuilder always emits at least
  // kMatch.
  add(current, 0);
  for (const char c : text) {
    ++generation;
    next.clear();
    for (const std::uint32_t pc : current) {
      const Instruction& instruction = program[pc];
      const bool step = (instruction.op == Op::kByte && instruction.byte == c) ||
                        (instruction.op == Op::kAnyExcept && instruction.byte != c) ||
                        instruction.op == Op::kAny;
      // kMatch never steps, so a thread that gets there before the text ends dies out. A match
      // therefore covers the whole text and not just its beginning.
      if (step) add(next, pc + 1);
    }
    current.swap(next);
    if (current.empty()) return false;
  }
  for (const std::uint32_t pc : current) {
    if (program[pc].op == Op::kMatch) return true;
  }
  return false;
}

Result<UrlPattern> UrlPattern::compile(std::string_view text) {
  if (text.size() > kMaxPatternLength) return fail("URL pattern is too long");
  // Bytes from 0x80 up are refused whether char is signed or not: they are either negative or
  // above 0x7E. The check also keeps '\0' out of the text, which Options uses to mean "none".
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return fail("URL pattern must be printable ASCII");
  }
  auto tokens = tokenize(text, true);
  if (!tokens) return std::unexpected(tokens.error());
  auto texts = ConstructorStringParser(text, std::move(*tokens)).run();
  if (!texts) return std::unexpected(texts.error());
  if (!(*texts)[kProtocol]) return fail("URL pattern must begin with its scheme");
  // What the pattern leaves open accepts anything. The parser has already set the components that
  // must be empty, so they are not touched here.
  for (auto& component : *texts) {
    if (!component) component = "*";
  }
  const std::string& protocol_text = *(*texts)[kProtocol];
  const bool special_text = std::find(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                                      protocol_text) != kSpecialSchemes.end();
  // A parsed URL drops its scheme's default port, so "https" with port "443" has to become the
  // empty port or it would never match. This applies to a scheme written out literally; "http{s}?"
  // keeps its port as given.
  if (const auto port = Url::default_port(protocol_text);
      special_text && port && std::to_string(*port) == *(*texts)[kPort]) {
    (*texts)[kPort] = "";
  }

  UrlPattern pattern;
  pattern.m_source = std::string(text);
  // Compiles one component into its slot. The calls below run only while done holds no error, so
  // the first failure is the one returned.
  const auto set = [&](Component component, Encoder encode, Options options) -> Result<void> {
    auto matcher = compile_component(*(*texts)[component], encode, options);
    if (!matcher) return std::unexpected(matcher.error());
    pattern.m_components[component] = std::move(*matcher);
    return {};
  };
  const bool ipv6 = is_ipv6_pattern(*(*texts)[kHostname]);
  Result<void> done = set(kProtocol, encode_protocol, {});
  // Needs the protocol slot filled and is read only if that worked, hence the test of done first.
  const bool special = done && matches_special_scheme(pattern.m_components[kProtocol]);
  if (done) done = set(kUsername, encode_userinfo, {});
  if (done) done = set(kPassword, encode_userinfo, {});
  // With '.' as the delimiter, ":sub.example.com" matches "a.example.com" but not
  // "a.b.example.com"; a "*" crosses dots.
  if (done) done = set(kHostname, ipv6 ? encode_ipv6_hostname : encode_hostname, {'.', '\0'});
  if (done) done = set(kPort, encode_port, {});
  if (done) {
    // In a special path a ":name" stops at '/' and takes the slash before it as its prefix. An
    // opaque path has no segments, so there a name can run across slashes.
    done = special ? set(kPathname, encode_special_path, {'/', '/'})
                   : set(kPathname, encode_opaque_path, {});
  }
  if (done) done = set(kSearch, encode_search, {});
  if (done) done = set(kHash, encode_hash, {});
  if (!done) return std::unexpected(done.error());
  return pattern;
}

Result<bool> UrlPattern::test(const Url& url) const {
  // Reported as an error and not as false, so a caller can tell an untested URL from one that does
  // not match. The limit also bounds the matching work.
  if (url.href().size() > kMaxUrlLength) return fail("URL is too long to test against a pattern");
  // A named local because the array below holds views; the string has to live until the last
  // comparison. A missing port, query or fragment is compared as empty text.
  const std::string port = url.port() ? std::to_string(*url.port()) : std::string();
  const std::array<std::string_view, kComponentCount> values = {
      url.scheme(), url.username(), url.password(),
      url.host(),   port,           url.path(),
      url.query() ? std::string_view(*url.query()) : std::string_view(),
      url.fragment() ? std::string_view(*url.fragment()) : std::string_view(),
  };
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!m_components[i].matches(values[i])) return false;
  }
  return true;
}

}  // namespace orlith
