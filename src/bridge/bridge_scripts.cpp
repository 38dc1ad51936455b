/*
 * Builds the bridge's JavaScript from embedded text pieces, some used unchanged and some filled in
 * by render_template. Values pass through script_value_expression or script_safe_json on their way
 * into a template, while pieces that are themselves code go in as they stand. A template that
 * cannot be rendered comes back to the caller as the error of the Result.
 */
#include "bridge/bridge_scripts.hpp"

#include "base/json.hpp"
#include "bridge/script_text.hpp"

namespace orlith {
namespace embedded {
// Without extern, each of these constants would be a separate empty view local to this source file
// instead of a name resolved at link time.
extern const std::string_view bridge_globals_js;
extern const std::string_view bridge_posting_js;
extern const std::string_view bridge_process_ipc_message_js;
extern const std::string_view bridge_metadata_js;
extern const std::string_view bridge_freeze_prototype_js;
extern const std::string_view bridge_pattern_js;
extern const std::string_view bridge_ipc_js;
extern const std::string_view bridge_core_js;
extern const std::string_view bridge_event_js;
}  // namespace embedded

namespace {
// The text becomes a JSON string and is not parsed as JSON, so the text true stays a string and
// does not turn into a boolean.
std::string value(std::string_view text) { return script_value_expression(Json(std::string(text))); }
}  // namespace

std::string_view globals_script() { return embedded::bridge_globals_js; }

Result<std::string> render_posting_script(std::string_view os_name, std::string_view invoke_key) {
  // The first entry is script source and must not be quoted; the other three are data.
  return render_template(embedded::bridge_posting_js,
                         {{"process_ipc_message_fn", std::string(embedded::bridge_process_ipc_message_js)},
                          {"os_name", value(os_name)},
                          {"fetch_channel_data_command", value(kChannelFetchCommand)},
                          {"invoke_key", value(invoke_key)}});
}

Result<std::string> render_metadata_script(std::string_view window_label,
                                           std::string_view webview_label) {
  return render_template(embedded::bridge_metadata_js,
                         {{"window_label", script_safe_json(Json(std::string(window_label)))},
                          {"webview_label", script_safe_json(Json(std::string(webview_label)))}});
}

Result<std::string> render_main_script(bool freeze_prototype, std::string_view os_name,
                                       bool use_https_scheme) {
  auto core = render_template(embedded::bridge_core_js,
                              {{"os_name", value(os_name)},
                               {"protocol_scheme", value(use_https_scheme ? "https" : "http")}});
  // Checked before joining, so a failed core never yields a partial script.
  if (!core) return core;
  std::string script = "(function () {\n";
  if (freeze_prototype) script += embedded::bridge_freeze_prototype_js;
  script += embedded::bridge_pattern_js;
  script += embedded::bridge_ipc_js;
  script += *core;
  script += embedded::bridge_event_js;
  // The leading newline keeps the closing brace out of a line comment that could end the last
  // piece.
  script += "\n})();\n";
  return script;
}

}  // namespace orlith
