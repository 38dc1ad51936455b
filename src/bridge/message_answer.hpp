#pragma once
// The answer to a call that came over the message transport: a script that hands the result to
// the page's callback. Large object, array and raw answers are parked in the channel-data queue
// and fetched by the page over the `ipc` scheme instead of being written into script text.
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/channel_data_queue.hpp"
#include "bridge/invoke.hpp"
#include "bridge/page_ref.hpp"

namespace orlith {

// Object and array answers up to this many bytes of JSON text are written into the script.
inline constexpr std::size_t kMaxDirectStructuredJson = 8191;
// Raw answers below this many bytes are written into the script as an ArrayBuffer.
inline constexpr std::size_t kMinFetchedRawBytes = 1024;
// Object and array values written directly whose JSON text is longer are handed to the page's
// JSON parser, which reads them faster than the script compiler.
inline constexpr std::size_t kMaxLiteralJson = 10240;
// Web engines cap string length near 2^30; a literal this long is written as plain JSON instead.
inline constexpr std::size_t kMaxJsonParseLiteral = (std::size_t{1} << 30) - 2;

// `channel_allowed` is false for the channel-data fetch itself and for pages whose
// custom-protocol channel failed; a large answer is parked in `queue` for `page`. When the
// answer cannot be written (JSON text that does not parse) or parked, the failure callback gets
// the reason instead.
std::string message_answer_script(InvokeAnswer answer, std::uint32_t callback,
                                  std::uint32_t error, bool channel_allowed,
                                  ChannelDataQueue& queue, const PageRef& page);

// JSON.parse('<json_text>'): backslash and single quote are escaped so the literal holds the
// text unchanged, and so are "<", control characters, U+2028 and U+2029, so that whatever the
// text holds the literal stays on one line and cannot end early or open markup.
std::string json_parse_expression(std::string_view json_text);

}  // namespace orlith
