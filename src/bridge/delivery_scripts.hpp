#pragma once
// The scripts through which answers, events and channel messages reach a page: each ends in a
// call of the bridge's runCallback.
#include <cstdint>
#include <string>
#include <string_view>

namespace orlith {

// runCallback(id, <value_expression>)
std::string run_callback_script(std::uint32_t callback_id, std::string_view value_expression);
// "runCallback(id, ": a caller that writes a long value straight after it closes the call
// with ")".
std::string run_callback_opening(std::uint32_t callback_id);
// An ArrayBuffer expression holding `bytes`.
std::string array_buffer_expression(std::string_view bytes);
// Makes the page fetch entry `data_id` of the channel-data queue and then call
// runCallback(id, <wrap>) where `wrap` names the fetched value `response` (for a plain answer
// "response", for a channel message "{message: response, index: 3}"). A failed fetch is
// logged to the page's console.
std::string fetch_then_callback_script(std::uint32_t data_id, std::uint32_t callback_id,
                                       std::string_view wrap);

}  // namespace orlith
