#include "base/json_quick_reader.hpp"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "base/byte_words.hpp"
#include "base/hex_digit.hpp"
#include "base/json_members.hpp"
#include "base/unicode.hpp"

namespace orlith {
namespace {

constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// Objects with more members than this keep an index of their keys to find repeats.
constexpr std::size_t kIndexKeysFrom = 8;

class QuickReader {
 public:
  QuickReader(std::string_view text, std::size_t max_depth)
      : m_at(text.data()), m_end(text.data() + text.size()), m_max_depth(max_depth) {}

  std::optional<Json> run() {
    Json value;
    skip_space();
    if (!read_value(value, 0)) return std::nullopt;
    skip_space();
    if (m_at != m_end) return std::nullopt;
    return value;
  }

 private:
  void skip_space() {
    while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t')) ++m_at;
  }

  bool take(char c) {
    if (m_at == m_end || *m_at != c) return false;
    ++m_at;
    return true;
  }

  bool read_value(Json& out, std::size_t depth) {
    if (m_at == m_end) return false;
    switch (*m_at) {
      case '{': return read_object(out, depth + 1);
      case '[': return read_array(out, depth + 1);
      case '"': {
        ++m_at;
        std::string text;
        if (!read_string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return read_literal("true", out, Json(true));
      case 'f': return read_literal("false", out, Json(false));
      case 'n': return read_literal("null", out, Json(nullptr));
      default: return read_number(out);
    }
  }

  bool read_literal(std::string_view word, Json& out, Json value) {
    if (static_cast<std::size_t>(m_end - m_at) < word.size() ||
        std::memcmp(m_at, word.data(), word.size()) != 0)
      return false;
    m_at += word.size();
    out = std::move(value);
    return true;
  }

  bool read_array(Json& out, std::size_t depth) {
    if (depth > m_max_depth) return false;
    ++m_at;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skip_space();
    if (take(']')) return true;
    while (true) {
      items.emplace_back();
      if (!read_value(items.back(), depth)) return false;
      skip_space();
      if (take(']')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  bool read_object(Json& out, std::size_t depth) {
    if (depth > m_max_depth) return false;
    ++m_at;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    std::unique_ptr<std::unordered_set<std::string>> index;
    skip_space();
    if (take('}')) return true;
    while (true) {
      std::string key;
      if (!take('"') || !read_string(key) || is_repeated(members, key, index)) return false;
      skip_space();
      if (!take(':')) return false;
      skip_space();
      // The object type's own emplace looks the key up again; it is known to be new.
      if (!read_value(append_new_member(members, std::move(key), Json()), depth)) return false;
      skip_space();
      if (take('}')) return true;
      if (!take(',')) return false;
      skip_space();
    }
  }

  // A key seen before in the same object: the library keeps its first place and its last value,
  // and the caller may want to know of it, so that case is the library's.
  static bool is_repeated(const Json::object_t& members, const std::string& key,
                          std::unique_ptr<std::unordered_set<std::string>>& index) {
    if (index) return !index->insert(key).second;
    for (const auto& member : members)
      if (member.first == key) return true;
    if (members.size() + 1 > kIndexKeysFrom) {
      index = std::make_unique<std::unordered_set<std::string>>();
      for (const auto& member : members) index->insert(member.first);
      index->insert(key);
    }
    return false;
  }

  // After the opening quote. Runs of plain bytes are appended whole, sixteen bytes tested at once.
  bool read_string(std::string& out) {
    const char* run = m_at;
    while (true) {
      m_at = byte_words::skip_json_plain(m_at, m_end, false);
      while (m_at < m_end && kPlainByte[static_cast<unsigned char>(*m_at)]) ++m_at;
      if (m_at == m_end) return false;
      const auto byte = static_cast<unsigned char>(*m_at);
      if (byte == '"') {
        out.append(run, static_cast<std::size_t>(m_at - run));
        ++m_at;
        return true;
      }
      if (byte == '\\') {
        out.append(run, static_cast<std::size_t>(m_at - run));
        if (!read_escape(out)) return false;
        run = m_at;
        continue;
      }
      if (byte < 0x80) return false;  // a control character
      const std::string_view rest(m_at, static_cast<std::size_t>(m_end - m_at));
      std::size_t length = 0;
      if (!next_code_point(rest, length)) return false;
      m_at += length;
    }
  }

  // At the backslash.
  bool read_escape(std::string& out) {
    ++m_at;
    if (m_at == m_end) return false;
    const char c = *m_at++;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    auto unit = read_hex4();
    if (!unit || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return false;
    std::uint32_t code_point = *unit;
    if (*unit >= 0xD800 && *unit <= 0xDBFF) {
      if (!take('\\') || !take('u')) return false;
      const auto low = read_hex4();
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
      code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    }
    append_utf8(out, code_point);
    return true;
  }

  std::optional<std::uint32_t> read_hex4() {
    if (m_end - m_at < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex_digit_value(m_at[i]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    m_at += 4;
    return value;
  }

  bool digits() {
    const char* start = m_at;
    while (m_at < m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
    return m_at > start;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  bool read_number(Json& out) {
    const char* start = m_at;
    const bool negative = take('-');
    if (m_at == m_end || *m_at < '0' || *m_at > '9') return false;
    if (*m_at == '0') ++m_at;
    else digits();
    bool integral = true;
    if (take('.')) {
      integral = false;
      if (!digits()) return false;
    }
    if (m_at < m_end && (*m_at == 'e' || *m_at == 'E')) {
      integral = false;
      ++m_at;
      if (!take('+')) take('-');
      if (!digits()) return false;
    }
    const std::string_view token(start, static_cast<std::size_t>(m_at - start));
    return integral ? read_integer(token, negative, out) : read_float(token, out);
  }

  // The library reads integers without a sign as unsigned and with one as signed; one that
  // does not fit becomes a float there, which is left to it.
  static bool read_integer(std::string_view token, bool negative, Json& out) {
    std::uint64_t magnitude = 0;
    for (char c : token.substr(negative ? 1 : 0)) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (magnitude > (UINT64_MAX - digit) / 10) return false;
      magnitude = magnitude * 10 + digit;
    }
    if (!negative) {
      out = Json(static_cast<Json::number_unsigned_t>(magnitude));
    } else {
      if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
      out = Json(static_cast<Json::number_integer_t>(0 - magnitude));
    }
    return true;
  }

  // As the library reads a float: strtod over the token with the locale's decimal point, and a
  // result out of range refused (which the library reports).
  static bool read_float(std::string_view token, Json& out) {
    std::array<char, 64> buffer{};
    if (token.size() >= buffer.size()) return false;
    const std::lconv* locale = std::localeconv();
    const char point = locale->decimal_point == nullptr ? '.' : *locale->decimal_point;
    for (std::size_t i = 0; i < token.size(); ++i) buffer[i] = token[i] == '.' ? point : token[i];
    char* end = nullptr;
    const double value = std::strtod(buffer.data(), &end);
    if (end != buffer.data() + token.size() || !std::isfinite(value)) return false;
    out = Json(value);
    return true;
  }

  const char* m_at;
  const char* m_end;
  std::size_t m_max_depth;
};

}  // namespace

std::optional<Json> read_json_quickly(std::string_view text, std::size_t max_depth) {
  return QuickReader(text, max_depth).run();
}

}  // namespace orlith
