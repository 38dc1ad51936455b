/*
 * Builds the JavaScript text that hands a value to a page callback, either written into the script
 * or fetched first.
 */
#include "bridge/delivery_scripts.hpp"

#include "base/json_writer.hpp"
#include "bridge/bridge_scripts.hpp"

namespace orlith {

std::string run_callback_opening(std::uint32_t callback_id) {
  return "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(callback_id) + ", ";
}

std::string run_callback_script(std::uint32_t callback_id, std::string_view value_expression) {
  std::string script = run_callback_opening(callback_id);
  // The extra 1 is for the closing parenthesis.
  script.reserve(script.size() + value_expression.size() + 1);
  script += value_expression;
  script += ')';
  return script;
}

std::string array_buffer_expression(std::string_view bytes) {
  std::string out = "new Uint8Array([";
  append_byte_numbers(out, bytes);
  out += "]).buffer";
  return out;
}

// `wrap` is inserted as code inside an arrow function whose parameter is `response`, which is why
// it can use that name. As catch follows then, it also logs errors thrown by the callback call.
std::string fetch_then_callback_script(std::uint32_t data_id, std::uint32_t callback_id,
                                       std::string_view wrap) {
  return "window.__SHELL_INTERNALS__.invoke('" + std::string(kChannelFetchCommand) +
         "', null, {headers: {'Shell-Channel-Id': '" + std::to_string(data_id) +
         "'}}).then((response) => " + run_callback_script(callback_id, wrap) +
         ").catch(console.error)";
}

}  // namespace orlith
