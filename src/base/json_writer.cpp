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

// Room left past the cursor for the widest single write: a block of plain bytes (16) and a code
// point escaped as two UTF-16 units (12) after it.
constexpr std::size_t kSlack = 32;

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

  static char* unicode_escape(char* out, std::uint32_t unit) {
    out[0] = '\\';
    out[1] = 'u';
    out[2] = kHex[(unit >> 12) & 0xF];
    out[3] = kHex[(unit >> 8) & 0xF];
    out[4] = kHex[(unit >> 4) & 0xF];
    out[5] = kHex[unit & 0xF];
    return out + 6;
  }

  bool is_special(unsigned char byte) const {
    return byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80 ||
           (m_script_safe && (byte == '<' || byte == 0x7F));
  }

  // The quoted string; false, with nothing written, when it holds broken UTF-8 (the library's
  // replacement rules then apply).
  bool string(std::string_view text) {
    const std::size_t mark = m_out.size();
    m_out += '"';
    const char* at = text.data();
    const char* const end = at + text.size();
    bool broken = false;
    // Written through a cursor into room made beforehand: a Windows path escapes a byte in
    // fifteen or so, and two appends to the string for each of those cost more than the scan.
    // The room is the rest of the text, an eighth more for escapes and the slack; where escapes
    // are denser than that, the cursor stops short and more room is made.
    while (at < end && !broken) {
      const auto left = static_cast<std::size_t>(end - at);
      const std::size_t used = m_out.size();
      const std::size_t room = left + left / 8 + kSlack;
      m_out.resize_and_overwrite(used + room, [&](char* buffer, std::size_t) {
        char* out = buffer + used;
        char* const limit = out + (room - kSlack);
        while (at < end && out < limit) {
          if (end - at >= 16) {
            // The whole block is copied; the cursor then moves only past its plain bytes.
            std::memcpy(out, at, 16);
            const unsigned plain = byte_words::json_plain_prefix16(at, m_script_safe);
            at += plain;
            out += plain;
            if (plain == 16) continue;
          } else if (!is_special(static_cast<unsigned char>(*at))) {
            *out++ = *at++;
            continue;
          }
          const auto byte = static_cast<unsigned char>(*at);
          if (byte < 0x80) {
            out = escape_ascii(out, byte);
            ++at;
            continue;
          }
          std::size_t length = 0;
          const auto code_point = next_code_point(std::string_view(at, static_cast<std::size_t>(end - at)), length);
          if (!code_point) {
            broken = true;
            break;
          }
          if (!m_script_safe) {
            std::memcpy(out, at, length);  // valid UTF-8 stays as it is
            out += length;
          } else if (*code_point < 0x10000) {
            out = unicode_escape(out, *code_point);
          } else {
            out = unicode_escape(out, 0xD800 + ((*code_point - 0x10000) >> 10));
            out = unicode_escape(out, 0xDC00 + ((*code_point - 0x10000) & 0x3FF));
          }
          at += length;
        }
        return static_cast<std::size_t>(out - buffer);
      });
    }
    if (broken) {
      m_out.resize(mark);
      return false;
    }
    m_out += '"';
    return true;
  }

  static char* escape_ascii(char* out, unsigned char byte) {
    char short_form = 0;
    switch (byte) {
      case '"': short_form = '"'; break;
      case '\\': short_form = '\\'; break;
      case '\b': short_form = 'b'; break;
      case '\f': short_form = 'f'; break;
      case '\n': short_form = 'n'; break;
      case '\r': short_form = 'r'; break;
      case '\t': short_form = 't'; break;
      default: return unicode_escape(out, byte);  // other control characters, "<" and DEL
    }
    out[0] = '\\';
    out[1] = short_form;
    return out + 2;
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
