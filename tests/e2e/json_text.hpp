#pragma once
// The probe's whole output vocabulary: one flat JSON object per command. Building it by hand keeps
// the probe free of the product's libraries, so it only needs libX11 and zlib to build.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace orlith::e2e {

// A JSON string literal of the text. Window titles come from other programs and need not be valid
// UTF-8; a bad byte becomes U+FFFD so the output line always parses.
inline std::string json_string(std::string_view text) {
  std::string out = "\"";
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
      if (lead == '"' || lead == '\\') {
        out += '\\';
        out += static_cast<char>(lead);
      } else if (lead < 0x20 || lead == 0x7F) {
        constexpr std::string_view kHex = "0123456789abcdef";
        out += "\\u00";
        out += kHex[lead >> 4];
        out += kHex[lead & 0xF];
      } else {
        out += static_cast<char>(lead);
      }
      ++i;
      continue;
    }
    // The length and the smallest code point for each lead byte; the limits refuse overlong forms,
    // surrogates and values past U+10FFFF.
    std::size_t length = 0;
    std::uint32_t code = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1Fu;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0Fu;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07u;
      least = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const std::uint8_t next = byte(i + k);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (valid) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  out += '"';
  return out;
}

class JsonObject {
 public:
  JsonObject& raw(std::string_view key, std::string_view json) {
    m_text += m_text.size() == 1 ? "" : ", ";
    m_text += json_string(key);
    m_text += ": ";
    m_text += json;
    return *this;
  }
  template <std::integral T>
  JsonObject& number(std::string_view key, T value) {
    return raw(key, std::to_string(value));
  }
  JsonObject& text(std::string_view key, std::string_view value) { return raw(key, json_string(value)); }
  JsonObject& boolean(std::string_view key, bool value) { return raw(key, value ? "true" : "false"); }
  JsonObject& null(std::string_view key) { return raw(key, "null"); }

  std::string str() const { return m_text + "}"; }

 private:
  std::string m_text = "{";
};

}  // namespace orlith::e2e
