/*
 * Turns URL text, absolute or relative to an optional base, into a Url. Url::parse builds a
 * UrlParser and calls run, which feeds the cleaned input byte by byte to step; the authority, file
 * and path states have step functions of their own. The states share a cursor, m_p, and a scratch
 * string, m_buffer, and a state that wants its successor to see the same byte moves the cursor
 * back before run advances it. The path is gathered as segments so that dots can be resolved, and
 * build joins everything at the end. The first failure ends the parse.
 */
#include "base/url.hpp"

#include <cstddef>
#include <utility>
#include <vector>

#include "base/url_host.hpp"

namespace orlith {
namespace {

using url_detail::append_encoded;
using url_detail::EncodeSet;

// A value that no byte can take: run widens each byte through unsigned char, so 0xFF arrives as
// 255 and not as -1. The character tests below take int so that they can be handed this value,
// which lies outside their ranges.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// "file" is added by name so that it counts as special whatever the port lookup gives for it. The
// text must already be lowercase, which the scheme states see to as they store each byte.
bool is_special_scheme(std::string_view s) { return Url::default_port(s) || s == "file"; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != to_lower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// An escaped dot counts as a dot in either case, so "/a/%2E%2e/b" resolves just like "/a/../b".
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
         equals_ignoring_case(s, "%2e%2e");
}

bool is_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
bool is_normalized_drive_letter(std::string_view s) { return is_drive_letter(s) && s[1] == ':'; }
// The two characters must form a whole segment: "C:/x", "C|" and "C:?q" pass, while "C:x" does
// not.
bool starts_with_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// Pages and headers hand us URLs with stray whitespace; browsers ignore it the same way, so the
// shell sees the URL the web view actually loads.
std::string clean_input(std::string_view in) {
  while (!in.empty() && static_cast<unsigned char>(in.front()) <= 0x20) in.remove_prefix(1);
  while (!in.empty() && static_cast<unsigned char>(in.back()) <= 0x20) in.remove_suffix(1);
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

// A Url keeps its path serialised; relative resolution needs it back as segments.
std::vector<std::string> split_path(const std::string& path) {
  // Undoes the join in build, so the path must be empty or begin with '/'. "/a/b/" gives "a", "b"
  // and an empty segment, "/" gives one empty segment, and an empty path gives none.
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size() && !path.empty()) {
    const std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) {
      segments.push_back(path.substr(start));
      break;
    }
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

}  // namespace

// The basic URL parser's state machine. Every state consumes at most one byte; the only steps
// back are the single restart from the scheme and the authority's rescan as host, so a parse is
// linear in the input and uses no recursion.
class UrlParser {
 public:
  // The cleaned copy is owned here, so the caller's text may go away, but the base is kept as a
  // plain pointer and must live until run returns. Null means there is no base.
  UrlParser(std::string_view input, const Url* base) : m_in(clean_input(input)), m_base(base) {}

  Result<Url> run() {
    for (;;) {
      const int c = m_p < size() ? static_cast<unsigned char>(m_in[m_p]) : kEof;
      if (Result<void> step_result = step(c); !step_result) {
        return std::unexpected(std::move(step_result.error()));
      }
      if (m_p >= size()) break;
      ++m_p;
    }
    return build();
  }

 private:
  enum class State {
    kSchemeStart, kScheme, kNoScheme, kSpecialRelativeOrAuthority, kPathOrAuthority, kRelative,
    kRelativeSlash, kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost,
    kPort, kFile, kFileSlash, kFileHost, kPathStart, kPath, kOpaquePath, kQuery, kFragment
  };

  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_in.size()); }
  bool next_is(char c) const { return m_p + 1 < size() && m_in[m_p + 1] == c; }
  std::string_view rest() const {
    return m_p < size() ? std::string_view(m_in).substr(m_p) : std::string_view();
  }
  // Sets both members together so that m_special agrees with m_scheme. A relative input has no
  // scheme of its own, so its states call this before they ask whether a backslash counts as a
  // slash.
  void set_scheme(std::string scheme) {
    m_scheme = std::move(scheme);
    m_special = is_special_scheme(m_scheme);
  }
  void copy_authority_from_base() {
    m_username = m_base->m_username;
    m_password = m_base->m_password;
    m_host = base_host();
    m_port = m_base->m_port;
  }
  // Keeps a base without a host (nullopt) apart from one whose host is empty; build writes the
  // same distinction back into m_has_host.
  std::optional<std::string> base_host() const {
    return m_base->m_has_host ? std::optional(m_base->m_host) : std::nullopt;
  }
  void shorten_path() {
    if (m_scheme == "file" && m_path.size() == 1 && is_normalized_drive_letter(m_path[0])) return;
    if (!m_path.empty()) m_path.pop_back();
  }
  void start_query() {
    m_query = std::string();
    m_state = State::kQuery;
  }
  void start_fragment() {
    m_fragment = std::string();
    m_state = State::kFragment;
  }
  Result<void> take_host(std::string text) {
    Result<std::string> host = url_detail::parse_host(text, m_special);
    if (!host) return std::unexpected(std::move(host.error()));
    m_host = std::move(*host);
    return {};
  }

  Result<void> step(int c);
  Result<void> step_authority(int c);
  Result<void> step_file(int c);
  void step_path(int c);
  Url build();

  std::string m_in;
  const Url* m_base;
  State m_state = State::kSchemeStart;
  // Signed because the scheme restart sets it to -1, as does a step back from the first byte; the
  // increment in run then brings it to 0.
  std::ptrdiff_t m_p = 0;
  // Text of the piece being read. Each state hands it on empty, except that the file host state
  // passes a drive letter to the path state in it.
  std::string m_buffer;
  bool m_at_seen = false;
  bool m_inside_brackets = false;
  bool m_password_seen = false;

  std::string m_scheme;
  bool m_special = false;
  std::string m_username;
  std::string m_password;
  std::optional<std::string> m_host;
  std::optional<std::uint16_t> m_port;
  std::vector<std::string> m_path;
  bool m_opaque = false;
  std::string m_opaque_path;
  std::optional<std::string> m_query;
  std::optional<std::string> m_fragment;
};

Result<void> UrlParser::step(int c) {
  switch (m_state) {
    case State::kSchemeStart:
      if (is_alpha(c)) {
        m_buffer.push_back(to_lower(c));
        m_state = State::kScheme;
      } else {
        m_state = State::kNoScheme;
        --m_p;
      }
      break;
    case State::kScheme:
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        m_buffer.push_back(to_lower(c));
      } else if (c == ':') {
        set_scheme(std::exchange(m_buffer, std::string()));
        // The order matters. "file" is special too but has its own states, and the same-scheme
        // test must precede the general one: against an http base, "http:x" is relative, while
        // "https:x" takes x as a host.
        if (m_scheme == "file") {
          m_state = State::kFile;
        } else if (m_special && m_base && m_base->m_scheme == m_scheme) {
          m_state = State::kSpecialRelativeOrAuthority;
        } else if (m_special) {
          m_state = State::kSpecialAuthoritySlashes;
        } else if (next_is('/')) {
          m_state = State::kPathOrAuthority;
          ++m_p;
        } else {
          m_opaque = true;
          m_state = State::kOpaquePath;
        }
      } else {
        // Not a scheme after all: read the whole input again as relative.
        m_buffer.clear();
        m_state = State::kNoScheme;
        m_p = -1;
      }
      break;
    case State::kNoScheme:
      // An opaque base has no segments to resolve against, so only a "#..." reference works with
      // it; that takes over the base's path and query and brings its own fragment.
      if (!m_base || (m_base->m_opaque_path && c != '#')) {
        return fail("relative URL without a base that can resolve it");
      }
      if (m_base->m_opaque_path) {
        set_scheme(m_base->m_scheme);
        m_opaque = true;
        m_opaque_path = m_base->m_path;
        m_query = m_base->m_query;
        start_fragment();
      } else {
        m_state = m_base->m_scheme == "file" ? State::kFile : State::kRelative;
        --m_p;
      }
      break;
    case State::kSpecialRelativeOrAuthority:
      if (c == '/' && next_is('/')) {
        m_state = State::kSpecialAuthorityIgnoreSlashes;
        ++m_p;
      } else {
        m_state = State::kRelative;
        --m_p;
      }
      break;
    case State::kPathOrAuthority:
      if (c == '/') {
        m_state = State::kAuthority;
      } else {
        m_state = State::kPath;
        --m_p;
      }
      break;
    case State::kRelative:
      set_scheme(m_base->m_scheme);
      if (c == '/' || (m_special && c == '\\')) {
        m_state = State::kRelativeSlash;
        break;
      }
      // An empty reference keeps the base's path and query but not its fragment, and "?x" replaces
      // just the query. Other text drops the query and the last segment, so "c" against "/a/b?q"
      // gives "/a/c".
      copy_authority_from_base();
      m_path = split_path(m_base->m_path);
      m_query = m_base->m_query;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        m_query.reset();
        shorten_path();
        m_state = State::kPath;
        --m_p;
      }
      break;
    case State::kRelativeSlash:
      if (m_special && (c == '/' || c == '\\')) {
        m_state = State::kSpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        m_state = State::kAuthority;
      } else {
        // After a single slash the authority is still the base's, but m_path has not been filled,
        // so the new path starts at the root.
        copy_authority_from_base();
        m_state = State::kPath;
        --m_p;
      }
      break;
    case State::kSpecialAuthoritySlashes:
      m_state = State::kSpecialAuthorityIgnoreSlashes;
      if (c == '/' && next_is('/')) {
        ++m_p;
      } else {
        --m_p;
      }
      break;
    case State::kSpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        m_state = State::kAuthority;
        --m_p;
      }
      break;
    case State::kAuthority:
    case State::kHost:
    case State::kPort:
      return step_authority(c);
    case State::kFile:
    case State::kFileSlash:
    case State::kFileHost:
      return step_file(c);
    case State::kPathStart:
      // A special URL goes on to kPath even at the end of input, which stores an empty segment and
      // yields "/". Other URLs may end here without a path.
      if (m_special) {
        m_state = State::kPath;
        if (c != '/' && c != '\\') --m_p;
      } else if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        m_state = State::kPath;
        if (c != '/') --m_p;
      }
      break;
    case State::kPath:
      step_path(c);
      break;
    case State::kOpaquePath:
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c == ' ') {
        // Kept visible before a query or fragment so that a reparse cannot trim it away.
        m_opaque_path += next_is('?') || next_is('#') ? "%20" : " ";
      } else if (c != kEof) {
        append_encoded(m_opaque_path, static_cast<unsigned char>(c), EncodeSet::kC0Control);
      }
      break;
    case State::kQuery:
      if (c == '#') {
        start_fragment();
      } else if (c != kEof) {
        append_encoded(*m_query, static_cast<unsigned char>(c),
                       m_special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
      }
      break;
    case State::kFragment:
      if (c != kEof) {
        append_encoded(*m_fragment, static_cast<unsigned char>(c), EncodeSet::kFragment);
      }
      break;
  }
  return {};
}

Result<void> UrlParser::step_authority(int c) {
  const bool ends_authority =
      c == kEof || c == '/' || c == '?' || c == '#' || (m_special && c == '\\');
  switch (m_state) {
    case State::kAuthority:
      if (c == '@') {
        // Only the last '@' ends the userinfo; earlier ones belong to it.
        if (m_at_seen) m_buffer.insert(0, "%40");
        m_at_seen = true;
        // The first ':' separates name from password, and m_password_seen outlives the loop: in
        // "a:b@c@h" the second '@' feeds "%40c" to the password after "b".
        for (char ch : m_buffer) {
          if (ch == ':' && !m_password_seen) {
            m_password_seen = true;
            continue;
          }
          append_encoded(m_password_seen ? m_password : m_username, static_cast<unsigned char>(ch),
                         EncodeSet::kUserinfo);
        }
        m_buffer.clear();
      } else if (ends_authority) {
        if (m_at_seen && m_buffer.empty()) return fail("credentials without a host");
        m_p -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
        m_buffer.clear();
        m_state = State::kHost;
      } else {
        m_buffer.push_back(static_cast<char>(c));
      }
      break;
    case State::kHost:
      if (c == ':' && !m_inside_brackets) {
        // A port needs a host under any scheme, so an empty one fails here at once; at the end of
        // the authority only special schemes refuse it.
        if (m_buffer.empty()) return fail("empty host");
        if (Result<void> r = take_host(std::exchange(m_buffer, std::string())); !r) return r;
        m_state = State::kPort;
      } else if (ends_authority) {
        --m_p;
        if (m_special && m_buffer.empty()) return fail("empty host");
        if (Result<void> r = take_host(std::exchange(m_buffer, std::string())); !r) return r;
        m_state = State::kPathStart;
      } else {
        // While the flag is set, the colons of "[::1]" are part of the host and do not start the
        // port.
        if (c == '[') m_inside_brackets = true;
        if (c == ']') m_inside_brackets = false;
        m_buffer.push_back(static_cast<char>(c));
      }
      break;
    default:  // port
      if (is_digit(c)) {
        m_buffer.push_back(static_cast<char>(c));
      } else if (ends_authority) {
        if (!m_buffer.empty()) {
          std::uint32_t port = 0;
          for (char d : m_buffer) {
            port = port * 10 + static_cast<std::uint32_t>(d - '0');
            // Tested after every digit, so the largest value ever formed is 65535 * 10 + 9 and a
            // long run of digits cannot wrap around.
            if (port > 65535) return fail("port out of range");
          }
          // The scheme's default port is stored as no port, so both spellings give the same Url.
          // Leading zeros vanish too, as the comparison is by value.
          if (Url::default_port(m_scheme) == port) {
            m_port.reset();
          } else {
            m_port = static_cast<std::uint16_t>(port);
          }
          m_buffer.clear();
        }
        m_state = State::kPathStart;
        --m_p;
      } else {
        return fail("port is not a number");
      }
      break;
  }
  return {};
}

Result<void> UrlParser::step_file(int c) {
  const bool base_is_file = m_base && m_base->m_scheme == "file";
  switch (m_state) {
    case State::kFile:
      set_scheme("file");
      // A file URL has an empty host unless the base or the text supplies another one; it is not
      // left without a host here.
      m_host = std::string();
      if (c == '/' || c == '\\') {
        m_state = State::kFileSlash;
      } else if (base_is_file) {
        m_host = base_host();
        m_path = split_path(m_base->m_path);
        m_query = m_base->m_query;
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          m_query.reset();
          if (!starts_with_drive_letter(rest())) {
            shorten_path();
          } else {
            m_path.clear();
          }
          m_state = State::kPath;
          --m_p;
        }
      } else {
        m_state = State::kPath;
        --m_p;
      }
      break;
    case State::kFileSlash:
      if (c == '/' || c == '\\') {
        m_state = State::kFileHost;
        break;
      }
      if (base_is_file) {
        m_host = base_host();
        if (!starts_with_drive_letter(rest())) {
          std::vector<std::string> base_path = split_path(m_base->m_path);
          if (!base_path.empty() && is_normalized_drive_letter(base_path[0])) {
            m_path.push_back(base_path[0]);
          }
        }
      }
      m_state = State::kPath;
      --m_p;
      break;
    default:  // file host
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        --m_p;
        if (is_drive_letter(m_buffer)) {
          // "file://C:/x" names a drive, not a host: the path state takes the buffer over.
          m_state = State::kPath;
        } else if (m_buffer.empty()) {
          m_host = std::string();
          m_state = State::kPathStart;
        } else {
          if (Result<void> r = take_host(std::exchange(m_buffer, std::string())); !r) return r;
          if (m_host == "localhost") m_host = std::string();
          m_state = State::kPathStart;
        }
      } else {
        m_buffer.push_back(static_cast<char>(c));
      }
      break;
  }
  return {};
}

void UrlParser::step_path(int c) {
  const bool slash = c == '/' || (m_special && c == '\\');
  if (c != kEof && !slash && c != '?' && c != '#') {
    append_encoded(m_buffer, static_cast<unsigned char>(c), EncodeSet::kPath);
    return;
  }
  if (is_double_dot(m_buffer)) {
    shorten_path();
    // When dots end the path, the empty segment keeps the trailing slash: "/a/b/.." becomes "/a/"
    // and not "/a". After a slash another segment follows anyway.
    if (!slash) m_path.emplace_back();
  } else if (is_single_dot(m_buffer)) {
    if (!slash) m_path.emplace_back();
  } else {
    // Stored with ':' so that shorten_path, and a later parse using this URL as its base,
    // recognise the drive.
    if (m_scheme == "file" && m_path.empty() && is_drive_letter(m_buffer)) m_buffer[1] = ':';
    m_path.push_back(m_buffer);
  }
  m_buffer.clear();
  if (c == '?') start_query();
  if (c == '#') start_fragment();
}

// Moves the members out, so a parser serves for one run. The href is updated last, when all the
// fields are set.
Url UrlParser::build() {
  Url url;
  url.m_scheme = std::move(m_scheme);
  url.m_username = std::move(m_username);
  url.m_password = std::move(m_password);
  url.m_has_host = m_host.has_value();
  url.m_host = m_host.value_or(std::string());
  url.m_port = m_port;
  url.m_opaque_path = m_opaque;
  if (m_opaque) {
    url.m_path = std::move(m_opaque_path);
  } else {
    for (const std::string& segment : m_path) url.m_path.append("/").append(segment);
  }
  url.m_query = std::move(m_query);
  url.m_fragment = std::move(m_fragment);

  url.update_href();
  return url;
}

Result<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlParser(input, base).run();
}

}  // namespace orlith
