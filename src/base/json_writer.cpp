#include "base/json_writer.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/byte_words.hpp"
#include "base/unicode.hpp"

namespace orlith {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Strings at least this long make room for themselves first: one allocation for a long text,
// with an eighth more for escapes (a Windows path escapes one byte in fifteen or so), so that
// the text is not copied into a buffer twice as large halfway through.
constexpr std::size_t kReserveFrom = 256;

class JsonTextWriter {
 public:
  JsonTextWriter(std::string& out, JsonTextForm form)
      : m_out(out), m_script_safe(form == JsonTextForm::ScriptSafe) {}

  void value(const Json& value) {
    switch (value.type()) {
      case Json::value_t::object: {
        const auto& members = value.get_ref<const Json::object_t&>();
        m_out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
          if (!first) m_out += ',';
          first = false;
          if (!string(key)) library_text(Json(key));
          m_out += ':';
          this->value(member);
        }
        m_out += '}';
        return;
      }
      case Json::value_t::array: {
        m_out += '[';
        bool first = true;
        for (const auto& item : value.get_ref<const Json::array_t&>()) {
          if (!first) m_out += ',';
          first = false;
          this->value(item);
        }
        m_out += ']';
        return;
      }
      case Json::value_t::string:
        if (!string(value.get_ref<const std::string&>())) library_text(value);
        return;
      case Json::value_t::null: m_out += "null"; return;
      case Json::value_t::boolean: m_out += value.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: integer(value.get<Json::number_integer_t>()); return;
      case Json::value_t::number_unsigned: integer(value.get<Json::number_unsigned_t>()); return;
      default: library_text(value); return;  // floats, binary values
    }
  }

 private:
  template <class Integer>
  void integer(Integer number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_out.append(digits, static_cast<std::size_t>(end - digits));
  }

  void library_text(const Json& value) {
    const std::string text = value.dump(-1, ' ', m_script_safe, Json::error_handler_t::replace);
    if (!m_script_safe) {
      m_out += text;
      return;
    }
    for (char c : text) {
      if (c == '<') m_out += "\\u003c";
      else m_out += c;
    }
  }

  void unicode_escape(std::uint32_t unit) {
    const char escape[] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    m_out.append(escape, sizeof escape);
  }

  bool is_special(unsigned char byte) const {
    return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80 ||
           (m_script_safe && (byte == '<' || byte == 0x7F));
  }

  std::uint64_t special_bytes(std::uint64_t word) const {
    std::uint64_t marks = byte_words::json_string_specials(word);
    if (m_script_safe) marks |= byte_words::bytes_equal(word, '<') | byte_words::bytes_equal(word, 0x7F);
    return marks;
  }

  // The quoted string; false, with nothing written, when it holds broken UTF-8 (the library's
  // replacement rules then apply).
  bool string(std::string_view text) {
    const std::size_t mark = m_out.size();
    if (text.size() >= kReserveFrom) m_out.reserve(mark + text.size() + text.size() / 8 + 2);
    m_out += '"';
    const char* at = text.data();
    const char* const end = at + text.size();
    const char* run = at;
    while (true) {
      at = byte_words::skip_unmarked(at, end, [this](std::uint64_t word) { return special_bytes(word); });
      while (at < end && !is_special(static_cast<unsigned char>(*at))) ++at;
      m_out.append(run, static_cast<std::size_t>(at - run));
      if (at == end) break;
      const auto byte = static_cast<unsigned char>(*at);
      if (byte < 0x80) {
        escape_ascii(byte);
        run = ++at;
        continue;
      }
      std::size_t length = 0;
      const auto code_point = next_code_point(std::string_view(at, static_cast<std::size_t>(end - at)), length);
      if (!code_point) {
        m_out.resize(mark);
        return false;
      }
      if (m_script_safe) {
        if (*code_point < 0x10000) {
          unicode_escape(*code_point);
        } else {
          unicode_escape(0xD800 + ((*code_point - 0x10000) >> 10));
          unicode_escape(0xDC00 + ((*code_point - 0x10000) & 0x3FF));
        }
        run = at + length;
      } else {
        run = at;  // valid UTF-8 stays as it is
      }
      at += length;
    }
    m_out += '"';
    return true;
  }

  void escape_ascii(unsigned char byte) {
    switch (byte) {
      case '"': m_out += "\\\""; return;
      case '\\': m_out += "\\\\"; return;
      case '\b': m_out += "\\b"; return;
      case '\f': m_out += "\\f"; return;
      case '\n': m_out += "\\n"; return;
      case '\r': m_out += "\\r"; return;
      case '\t': m_out += "\\t"; return;
      default: unicode_escape(byte); return;  // other control characters, "<" and DEL
    }
  }

  std::string& m_out;
  bool m_script_safe;
};

}  // namespace

void append_json(std::string& out, const Json& value, JsonTextForm form) {
  JsonTextWriter(out, form).value(value);
}

void append_byte_numbers(std::string& out, std::string_view bytes) {
  // Each byte's digits and a comma, from a table, into room made once: at most four characters
  // a byte ("255,").
  static constexpr auto kNumbers = [] {
    std::array<std::array<char, 4>, 256> numbers{};
    for (int byte = 0; byte < 256; ++byte) {
      auto& entry = numbers[static_cast<std::size_t>(byte)];
      int length = 0;
      if (byte >= 100) entry[static_cast<std::size_t>(length++)] = static_cast<char>('0' + byte / 100);
      if (byte >= 10) entry[static_cast<std::size_t>(length++)] = static_cast<char>('0' + byte / 10 % 10);
      entry[static_cast<std::size_t>(length++)] = static_cast<char>('0' + byte % 10);
      entry[3] = static_cast<char>(length);
    }
    return numbers;
  }();
  if (bytes.empty()) return;
  const std::size_t start = out.size();
  out.resize(start + bytes.size() * 4);
  char* at = out.data() + start;
  for (const char c : bytes) {
    const auto& entry = kNumbers[static_cast<unsigned char>(c)];
    const auto length = static_cast<std::size_t>(entry[3]);
    std::memcpy(at, entry.data(), 3);
    at[length] = ',';
    at += length + 1;
  }
  out.resize(static_cast<std::size_t>(at - out.data()) - 1);  // without the last comma
}

std::string byte_list_json(std::string_view bytes) {
  std::string out = "[";
  append_byte_numbers(out, bytes);
  out += ']';
  return out;
}

std::string write_json(const Json& value, JsonTextForm form) {
  std::string out;
  append_json(out, value, form);
  return out;
}

}  // namespace orlith
