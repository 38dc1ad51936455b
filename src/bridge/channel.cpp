/*
 * Sends numbered messages from the shell to one callback in a page. Each send takes the next
 * index, then either writes the value into the callback script or, when it is large, stores it in
 * the data queue and sends a script that fetches it by id. The destructor sends the closing
 * message. parse_reference reads the callback id out of the text form of a channel.
 */
#include "bridge/channel.hpp"

#include <charconv>

#include "base/json_writer.hpp"
#include "bridge/channel_data_queue.hpp"
#include "bridge/delivery_scripts.hpp"
#include "bridge/page_scripts.hpp"
#include "bridge/script_text.hpp"

namespace orlith {
namespace {

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";
// Above these sizes a message is fetched by the page instead of written into script text.
constexpr std::size_t kMaxInlineJson = 8191;
constexpr std::size_t kMaxInlineBytes = 1023;

// The expression is inserted unquoted, so it must be valid JavaScript: "[1]" with index 3 gives
// {message: [1], index: 3}.
std::string message_wrap(std::string_view value_expression, std::uint32_t index) {
  return "{message: " + std::string(value_expression) + ", index: " + std::to_string(index) + "}";
}

}  // namespace

Result<std::uint32_t> Channel::parse_reference(const Json& value) {
  if (!value.is_string())
    return fail("invalid type: " + std::string(value.is_null() ? "null" : value.type_name()) +
                ", expected a string in the `__CHANNEL__:ID` format");
  const std::string text = value.get<std::string>();
  auto invalid = [&] {
    return fail("invalid channel value `" + text + "`, expected a string in the `__CHANNEL__:ID` format");
  };
  if (text.rfind(kChannelPrefix, 0) != 0) return invalid();
  const std::string_view digits = std::string_view(text).substr(kChannelPrefix.size());
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // from_chars stops at the first character it cannot use, so the end must be compared as well:
  // "7x" would otherwise read as 7. A sign or a value above 4294967295 is refused too.
  if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) return invalid();
  return id;
}

Channel::Channel(std::uint32_t callback_id, PageRef page, PageScripts& scripts, ChannelDataQueue& queue)
    : m_callback_id(callback_id), m_page(std::move(page)), m_scripts(scripts), m_queue(queue) {}

Channel::~Channel() {
  // The index here is one past the last one handed out: after message 2 it is 3, which tells how
  // far the numbering went.
  const std::string end = "{end: true, index: " + std::to_string(m_next_index.load()) + "}";
  (void)m_scripts.evaluate_later_for(m_page, run_callback_script(m_callback_id, end));
}

Result<void> Channel::send(const Json& value) {
  const std::uint32_t index = m_next_index.fetch_add(1);
  std::string text = script_safe_json(value);
  // The limit applies to the script-safe text, the one that would be embedded. The compact text is
  // written only for messages that go to the queue.
  if (text.size() <= kMaxInlineJson)
    return m_scripts.evaluate_later_for(m_page, run_callback_script(m_callback_id, message_wrap(text, index)));
  const auto id =
      m_queue.store(m_page, JsonSuccess{write_json(value, JsonTextForm::Compact), true});
  if (!id) return std::unexpected(id.error());
  // "response" goes in as a bare name, not a string, so the fetch script must define it.
  return m_scripts.evaluate_later_for(
      m_page, fetch_then_callback_script(*id, m_callback_id, message_wrap("response", index)));
}

Result<void> Channel::send_raw(std::string bytes) {
  const std::uint32_t index = m_next_index.fetch_add(1);
  if (bytes.size() <= kMaxInlineBytes)
    return m_scripts.evaluate_later_for(
        m_page, run_callback_script(m_callback_id, message_wrap(array_buffer_expression(bytes), index)));
  // The bytes are moved away here, so they must not be read after this line.
  const auto id = m_queue.store(m_page, RawSuccess{std::move(bytes)});
  if (!id) return std::unexpected(id.error());
  return m_scripts.evaluate_later_for(
      m_page, fetch_then_callback_script(*id, m_callback_id, message_wrap("response", index)));
}

}  // namespace orlith
