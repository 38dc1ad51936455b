/*
 * Turns the host text of a URL into its serialised form and percent-encodes single bytes for the
 * URL parser. parse_host chooses the route: brackets mean IPv6, a non-special scheme gives an
 * opaque host that is only checked and encoded, and the rest is percent-decoded, lowercased,
 * checked and then read as IPv4 if its last label is numeric. Each route returns either canonical
 * text or a failure with a short reason. The functions share only constants, so calls do not
 * depend on each other.
 */
#include "base/url_host.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/hex_digit.hpp"

namespace orlith::url_detail {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Applied after decoding, where a remaining '%' comes from a broken or doubly encoded escape:
// "%2541" decodes once to "%41" and is refused.
bool is_forbidden_domain(unsigned char c) {
  return is_forbidden_host(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // An escape that is cut short or not hexadecimal is copied as it stands; in a domain its '%'
    // then fails the forbidden character check.
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out.push_back(static_cast<char>(hex_digit_value(in[i + 1]) * 16 + hex_digit_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// Anything above 2^32 only needs to be known as "too big", so values saturate there and the
// digit count of a hostile host cannot overflow anything.
constexpr std::uint64_t kIpv4Saturated = std::uint64_t{1} << 33;

// One dotted part of an IPv4 host: decimal, 0x-hex or 0-octal. nullopt when it is not a number.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  unsigned radix = 10;
  // The size tests keep a lone "0" decimal. "0x" with nothing after it reads as 0, "010" as 8, and
  // "08" is no number because 8 is not an octal digit.
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : part) {
    unsigned digit = 0;
    if (radix == 16 && is_hex(c)) {
      digit = static_cast<unsigned>(hex_digit_value(c));
    } else if (is_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    // Clamping after every digit keeps the product above within 2^33 * 16 + 15, far from the
    // 64-bit limit, while a clamped value still fails both range checks in parse_ipv4.
    if (value > kIpv4Saturated) value = kIpv4Saturated;
  }
  return value;
}

// The result has at least one part, so callers may use back() without a check: "" gives one empty
// part, and "a." gives "a" and an empty one.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = s.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, dot - start));
    start = dot + 1;
  }
}

// A host whose last label is numeric is read as IPv4 (and must then be a valid one), which is
// what keeps "http://1.2.3.0x4" from being treated as a domain by one component and an address
// by another.
bool ends_in_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  std::string_view last = parts.back();
  if (!last.empty()) {
    // Digits alone decide before parse_ipv4_number is asked, since that refuses "09" as bad octal.
    // Such a host must go to parse_ipv4 and fail there, not pass as a domain.
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_digit(c);
    if (all_digits) return true;
  }
  return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view domain) {
  std::vector<std::string_view> parts = split_dots(domain);
  // One trailing dot is allowed, so "1.2.3.4." has four parts. A second one leaves an empty part,
  // which fails below as not a number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("IPv4 host has more than four parts");
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::optional<std::uint64_t> n = parse_ipv4_number(parts[i]);
    if (!n) return fail("IPv4 host has a part that is not a number");
    numbers[i] = *n;
  }
  const std::size_t count = parts.size();
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return fail("IPv4 host part out of range");
  }
  // The last part fills every byte the earlier parts left over.
  if (numbers[count - 1] >= (std::uint64_t{1} << (8 * (5 - count)))) {
    return fail("IPv4 host out of range");
  }
  std::uint64_t address = numbers[count - 1];
  // The earlier parts take the high bytes from the left: "1.2.3" is 3 + (1 << 24) + (2 << 16),
  // written as 1.2.0.3.
  for (std::size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

Result<std::string> parse_ipv6(std::string_view in) {
  std::array<std::uint16_t, 8> address{};
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) { return i < in.size() ? in[i] : '\0'; };
  const auto end = [&] { return p >= in.size(); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return fail("IPv6 host starts with a single ':'");
    p += 2;
    // compress is the index just after one zero piece that "::" itself stands for; the pieces read
    // from there on are moved to the end later.
    compress = ++piece;
  }
  while (!end()) {
    // This check also guards the array: no piece is written below unless its index is under 8.
    if (piece == 8) return fail("IPv6 host has too many pieces");
    if (in[p] == ':') {
      if (compress) return fail("IPv6 host has more than one '::'");
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !end() && is_hex(in[p])) {
      value = value * 16 + static_cast<unsigned>(hex_digit_value(in[p]));
      ++p;
      ++length;
    }
    if (!end() && in[p] == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return fail("IPv6 host has an empty IPv4 part");
      // The digits were read as hexadecimal, so step back and read them again as decimal.
      p -= length;
      if (piece > 6) return fail("IPv6 host has no room for its IPv4 part");
      int numbers_seen = 0;
      while (!end()) {
        if (numbers_seen > 0) {
          if (in[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return fail("IPv6 host has a malformed IPv4 part");
          }
        }
        if (end() || !is_digit(in[p])) return fail("IPv6 host has a malformed IPv4 part");
        std::optional<unsigned> octet;
        while (!end() && is_digit(in[p])) {
          const auto digit = static_cast<unsigned>(in[p] - '0');
          if (!octet) {
            octet = digit;
          } else if (*octet == 0) {
            return fail("IPv6 host has a leading zero in its IPv4 part");
          } else {
            *octet = *octet * 10 + digit;
          }
          // Checked after each digit, so octet never grows past 2559 however many digits follow.
          if (*octet > 255) return fail("IPv6 host has an IPv4 part out of range");
          ++p;
        }
        // Two octets make one piece: 192 and 168 give 192 * 256 + 168 = 0xC0A8. The piece index
        // moves on after the second and the fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + *octet);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return fail("IPv6 host has a short IPv4 part");
      break;
    }
    if (!end() && in[p] == ':') {
      ++p;
      if (end()) return fail("IPv6 host ends with a single ':'");
    } else if (!end()) {
      return fail("IPv6 host has an invalid character");
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first, and leaves zeros in the gap. For
    // "1::2", piece is 3 and compress 2, so one swap takes the 2 from index 2 to index 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return fail("IPv6 host has too few pieces");
  }

  // Serialise with the first longest run of two or more zero pieces written as "::".
  std::optional<std::size_t> zeros_at;
  // Starting at 1 with a strict comparison below leaves a single zero piece written out and lets
  // the first of two equally long runs win.
  std::size_t zeros_len = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > zeros_len) {
      zeros_at = i;
      zeros_len = j - i;
    }
    i = j == i ? i + 1 : j;
  }
  std::string out = "[";
  for (std::size_t i = 0; i < 8; ++i) {
    if (zeros_at && i == *zeros_at) {
      // Past index 0 the piece before has already written its own ':', so one more completes the
      // "::".
      out += i == 0 ? "::" : ":";
      i += zeros_len - 1;
      continue;
    }
    char buf[5];
    int n = 0;
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int nibble = (address[i] >> shift) & 0xF;
      // Leading zeros are dropped, but the last nibble is written regardless, so a zero piece
      // comes out as "0".
      if (nibble != 0 || started || shift == 0) {
        buf[n++] = "0123456789abcdef"[nibble];
        started = true;
      }
    }
    out.append(buf, static_cast<std::size_t>(n));
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
  return out;
}

// No decoding or lowercasing here: '%' passes unchanged, so existing escapes stay as written. An
// empty host is accepted and gives empty text.
Result<std::string> parse_opaque_host(std::string_view in) {
  std::string out;
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_forbidden_host(c)) return fail("host contains a forbidden character");
    append_encoded(out, c, EncodeSet::kC0Control);
  }
  return out;
}

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
  if (c <= 0x1F || c >= 0x7F) return true;
  if (set == EncodeSet::kC0Control) return false;
  const bool fragment = c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  if (set == EncodeSet::kFragment) return fragment;
  // Not the fragment set plus '#': the backtick is missing here and comes back in the path set.
  const bool query = c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  if (set == EncodeSet::kQuery) return query;
  if (set == EncodeSet::kSpecialQuery) return query || c == '\'';
  const bool path = query || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
  if (set == EncodeSet::kPath) return path;
  return path || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  // '%' itself is in none of the sets, so text that is already encoded is not encoded twice.
  out.push_back('%');
  out.push_back(kHexUpper[c >> 4]);
  out.push_back(kHexUpper[c & 0xF]);
}

Result<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return fail("IPv6 host lacks its closing ']'");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (!special) return parse_opaque_host(input);

  // Decoding comes before the checks so that an escaped delimiter is caught too: "a%2Fb" becomes
  // "a/b" and is refused.
  std::string domain = percent_decode(input);
  // Mapping non-ASCII names to punycode needs the Unicode IDNA tables, which the shell does not
  // carry: its own hosts are ASCII, and refusing such a host is the strict outcome.
  for (char& ch : domain) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) return fail("non-ASCII host names are not supported");
    if (c >= 'A' && c <= 'Z') ch = static_cast<char>(c - 'A' + 'a');
    if (is_forbidden_domain(c)) return fail("host contains a forbidden character");
  }
  if (domain.empty()) return fail("empty host");
  if (ends_in_number(domain)) return parse_ipv4(domain);
  return domain;
}

}  // namespace orlith::url_detail
