#include "bridge/message_answer.hpp"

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

// Calls `write(piece)` for every byte or escape of the literal's content, so that its length can
// be known before it is built.
template <class Write>
void escape_literal(std::string_view text, Write&& write) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') {
      write("\\\\");
    } else if (c == '\'') {
      write("\\'");
    } else if (c == '<' || byte < 0x20 || byte == 0x7F) {
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      write(std::string_view(escape, sizeof escape));
    } else if (text.substr(i, 3) == kLineSeparator) {
      write("\\u2028");
      i += 2;
    } else if (text.substr(i, 3) == kParagraphSeparator) {
      write("\\u2029");
      i += 2;
    } else {
      write(std::string_view(&text[i], 1));
    }
  }
}

std::size_t literal_length(std::string_view text) {
  std::size_t length = 0;
  escape_literal(text, [&](std::string_view piece) { length += piece.size(); });
  return length;
}

// A value written into the script: plain JSON, or for a long object or array the page's JSON
// parser over a literal. `text_size` is the size of the value's JSON text as answered.
std::string value_expression(std::string safe_json, std::size_t text_size) {
  if (text_size > kMaxLiteralJson && is_structured(safe_json) &&
      literal_length(safe_json) < kMaxJsonParseLiteral)
    return json_parse_expression(safe_json);
  return safe_json;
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

std::string message_answer_script(const InvokeAnswer& answer, std::uint32_t callback,
                                  std::uint32_t error, bool channel_allowed,
                                  ChannelDataQueue& queue, const PageRef& page) {
  if (const auto* failure = std::get_if<Failure>(&answer)) {
    const std::size_t text_size =
        failure->value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
    return run_callback_script(error, value_expression(script_safe_json(failure->value), text_size));
  }
  if (const auto* json = std::get_if<JsonSuccess>(&answer)) {
    const std::string& text = json->json_text;
    if (channel_allowed && is_structured(text) && text.size() > kMaxDirectStructuredJson) {
      const auto id = queue.store(page, JsonSuccess{text});
      if (!id) return failure_script(error, id.error().message);
      return fetch_then_callback_script(*id, callback, "response");
    }
    // Read back and written anew: the text came from a serializer that need not have kept it
    // safe for script text.
    auto value = parse_page_json(text);
    if (!value) return failure_script(error, value.error().message);
    return run_callback_script(callback, value_expression(script_safe_json(*value), text.size()));
  }
  const std::string& bytes = std::get<RawSuccess>(answer).bytes;
  if (channel_allowed) {
    if (bytes.size() < kMinFetchedRawBytes)
      return run_callback_script(callback, array_buffer_expression(bytes));
    const auto id = queue.store(page, RawSuccess{bytes});
    if (!id) return failure_script(error, id.error().message);
    return fetch_then_callback_script(*id, callback, "response");
  }
  std::string numbers = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) numbers += ',';
    numbers += std::to_string(static_cast<unsigned char>(bytes[i]));
  }
  numbers += ']';
  const std::size_t text_size = numbers.size();
  return run_callback_script(callback, value_expression(std::move(numbers), text_size));
}

}  // namespace orlith
