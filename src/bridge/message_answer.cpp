#include "bridge/message_answer.hpp"

#include <optional>

#include "base/byte_words.hpp"
#include "base/json_writer.hpp"
#include "bridge/delivery_scripts.hpp"
#include "bridge/page_json.hpp"
#include "bridge/script_text.hpp"

namespace orlith {
namespace {

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

bool is_structured(std::string_view json_text) {
  return !json_text.empty() && (json_text.front() == '{' || json_text.front() == '[');
}

// Bytes of a literal's content that may need an escape: those JSON strings mark (which include
// the backslash and everything outside ASCII, for the line and paragraph separators), the single
// quote, "<" and DEL.
std::uint64_t literal_marks(std::uint64_t word) {
  return byte_words::json_string_specials(word) | byte_words::bytes_equal(word, '\'') |
         byte_words::bytes_equal(word, '<') | byte_words::bytes_equal(word, 0x7F);
}

// Calls `write(piece)` for every run of bytes kept as they are and every escape of the literal's
// content, so that its length can be known before it is built.
template <class Write>
void escape_literal(std::string_view text, Write&& write) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t run = 0;  // bytes from here on are not written yet
  std::size_t i = 0;
  const auto flush = [&] {
    if (i > run) write(text.substr(run, i - run));
  };
  while (i < text.size()) {
    i = static_cast<std::size_t>(
        byte_words::skip_unmarked(text.data() + i, text.data() + text.size(),
                                  [](std::uint64_t word) { return literal_marks(word); }) -
        text.data());
    if (i == text.size()) break;
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      flush();
      write(c == '\\' ? "\\\\" : "\\'");
    } else if (c == '<' || byte < 0x20 || byte == 0x7F) {
      flush();
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      write(std::string_view(escape, sizeof escape));
    } else if (text.substr(i, 3) == kLineSeparator || text.substr(i, 3) == kParagraphSeparator) {
      flush();
      write(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
      i += 2;
    } else {
      ++i;  // kept as it is, in the run
      continue;
    }
    run = ++i;
  }
  i = text.size();
  flush();
}

std::size_t literal_length(std::string_view text) {
  std::size_t length = 0;
  escape_literal(text, [&](std::string_view piece) { length += piece.size(); });
  return length;
}

// runCallback(id, <value>) for the value whose script-safe JSON text is `safe_json`: the value as
// plain JSON, or for a long object or array the page's JSON parser over a literal, written
// straight into the script. `text_size` is the size of the value's JSON text as answered.
std::string value_callback_script(std::uint32_t callback, std::string_view safe_json, std::size_t text_size) {
  std::string script = run_callback_opening(callback);
  const std::size_t literal = text_size > kMaxLiteralJson && is_structured(safe_json)
                                  ? literal_length(safe_json)
                                  : kMaxJsonParseLiteral;
  if (literal < kMaxJsonParseLiteral) {
    script.reserve(script.size() + literal + 16);
    script += "JSON.parse('";
    escape_literal(safe_json, [&](std::string_view piece) { script += piece; });
    script += "')";
  } else {
    script.reserve(script.size() + safe_json.size() + 1);
    script += safe_json;
  }
  script += ')';
  return script;
}

// script_safe_json of the value whose text the serializer wrote, made in one pass over that
// text instead of reading it back and writing it again. The text differs from the script-safe
// form only inside strings, where the serializer left DEL and non-ASCII characters as they are
// (valid UTF-8: it replaced anything else) and "<" is not escaped yet. Appended to `out`;
// false, with `out` part-written, where reading the text back would not have given the same
// value: nesting past the reader's bound (whose refusal the caller reports as before), a key
// holding U+FFFD (two keys that differed only in broken UTF-8 are one key once replaced, and
// reading keeps one of them) or bytes that no serialized value holds.
bool append_script_safe_serialized_json(std::string_view text, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto write_escape = [&out](std::uint32_t unit) {
    const char escape[] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                           kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
    out.append(escape, sizeof escape);
  };
  std::size_t depth = 0;
  bool in_string = false;
  bool string_has_replacement = false;
  std::size_t copied = 0;  // text before this has been written out
  // Runs of text that need nothing are passed over many bytes at a time: inside strings all but
  // the specials, "<" and DEL (sixteen at a time); outside them numbers, separators and
  // literals (eight at a time).
  const auto structure_marks = [](std::uint64_t word) {
    // "[" and "{" (and "]" and "}") differ in one bit only.
    const std::uint64_t folded = word | (byte_words::kOnes * 0x20);
    return byte_words::bytes_equal(folded, '{') | byte_words::bytes_equal(folded, '}') |
           byte_words::bytes_equal(word, '"') | byte_words::bytes_equal(word, '<') |
           byte_words::bytes_equal(word, 0x7F) | word;
  };
  const char* const end = text.data() + text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* const at = text.data() + i;
    const char* const run_end = in_string ? byte_words::skip_json_plain(at, end, true)
                                          : byte_words::skip_unmarked(at, end, structure_marks);
    i += static_cast<std::size_t>(run_end - at);
    if (i == text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!in_string) {
      if (byte == '"') {
        in_string = true;
        string_has_replacement = false;
      } else if (byte == '[' || byte == '{') {
        if (++depth > kMaxPageJsonDepth) return false;
      } else if (byte == ']' || byte == '}') {
        if (depth-- == 0) return false;
      } else if (byte == '<' || byte >= 0x7F) {
        return false;
      }
      continue;
    }
    if (byte == '\\') {
      ++i;  // the escaped character is ASCII and stays as written
      continue;
    }
    if (byte == '"') {
      in_string = false;
      if (string_has_replacement && i + 1 < text.size() && text[i + 1] == ':') return false;
      continue;
    }
    if (byte != '<' && byte < 0x7F) continue;
    out.append(text.substr(copied, i - copied));
    if (byte < 0x80) {
      write_escape(byte);
      copied = i + 1;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    if (byte < 0xC2 || byte > 0xF4 || i + length > text.size()) return false;
    std::uint32_t code_point = byte & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3F);
    }
    const bool shortest = code_point >= (length == 2 ? 0x80u : length == 3 ? 0x800u : 0x10000u);
    if (!shortest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
      return false;
    if (code_point == 0xFFFD) string_has_replacement = true;
    if (code_point < 0x10000) {
      write_escape(code_point);
    } else {
      write_escape(0xD800 + ((code_point - 0x10000) >> 10));
      write_escape(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    }
    i += length - 1;
    copied = i + 1;
  }
  if (in_string || depth != 0) return false;
  out.append(text.substr(copied));
  return true;
}

std::optional<std::string> script_safe_serialized_json(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  if (!append_script_safe_serialized_json(text, out)) return std::nullopt;
  return out;
}
std::string failure_script(std::uint32_t error, const std::string& message) {
  return run_callback_script(error, script_safe_json(Json(message)));
}

}  // namespace

std::string json_parse_expression(std::string_view json_text) {
  std::string out = "JSON.parse('";
  out.reserve(json_text.size() + 16);
  escape_literal(json_text, [&](std::string_view piece) { out += piece; });
  out += "')";
  return out;
}

std::string message_answer_script(InvokeAnswer answer, std::uint32_t callback,
                                  std::uint32_t error, bool channel_allowed,
                                  ChannelDataQueue& queue, const PageRef& page) {
  if (const auto* failure = std::get_if<Failure>(&answer)) {
    const std::size_t text_size =
        write_json(failure->value, JsonTextForm::Compact).size();
    return value_callback_script(error, script_safe_json(failure->value), text_size);
  }
  if (auto* json = std::get_if<JsonSuccess>(&answer)) {
    const std::string& text = json->json_text;
    if (channel_allowed && is_structured(text) && text.size() > kMaxDirectStructuredJson) {
      const auto id = queue.store(page, std::move(*json));
      if (!id) return failure_script(error, id.error().message);
      return fetch_then_callback_script(*id, callback, "response");
    }
    if (json->serialized_by_shell && !(text.size() > kMaxLiteralJson && is_structured(text))) {
      // The value goes into the script as plain JSON, written straight into it.
      std::string script = run_callback_opening(callback);
      script.reserve(script.size() + text.size() + text.size() / 16 + 1);
      if (append_script_safe_serialized_json(text, script)) {
        script += ')';
        return script;
      }
    } else if (json->serialized_by_shell) {
      if (auto safe = script_safe_serialized_json(text))
        return value_callback_script(callback, *safe, text.size());
    }
    // Read back and written anew: text from elsewhere need not be safe for script text.
    auto value = parse_page_json(text);
    if (!value) return failure_script(error, value.error().message);
    return value_callback_script(callback, script_safe_json(*value), text.size());
  }
  std::string& bytes = std::get<RawSuccess>(answer).bytes;
  if (channel_allowed) {
    if (bytes.size() < kMinFetchedRawBytes)
      return run_callback_script(callback, array_buffer_expression(bytes));
    const auto id = queue.store(page, RawSuccess{std::move(bytes)});
    if (!id) return failure_script(error, id.error().message);
    return fetch_then_callback_script(*id, callback, "response");
  }
  const std::string numbers = byte_list_json(bytes);
  return value_callback_script(callback, numbers, numbers.size());
}

}  // namespace orlith
