#pragma once
// The HTTP transport of the invoke protocol: a request on the `ipc` scheme becomes a call, or an
// immediate answer when it cannot be one; a call's answer becomes the HTTP response.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/invoke.hpp"
#include "platform/web_engine.hpp"

namespace orlith {

// OPTIONS gets its preflight answer, other methods but POST get 405, and a POST that cannot be
// read gets 500 with the reason as plain text. The checks run in a fixed order and the first
// failure is reported: command key, Content-Type, Shell-Invoke-Key, Origin, Shell-Callback,
// Shell-Error, body.
// The request is taken over: its body and headers move into the call.
std::variant<InvokeRequest, HttpResponse> read_ipc_request(HttpRequest request);

// 200 with `Shell-Response` "ok" or "error"; JSON successes and every failure as
// application/json, raw successes as application/octet-stream.
HttpResponse ipc_answer_response(InvokeAnswer answer);
// 500, text/plain, `message` as the body (a request that could not become a call).
HttpResponse ipc_error_response(std::string message);
// The headers that let the page's script read every answer of the endpoint; every response
// built above carries them already.
void add_ipc_cors_headers(HttpResponse& response);

// A header name or media-type token: one or more of the HTTP token characters.
bool is_http_token(std::string_view text);
// Header values the protocol accepts: bytes 0x20..0x7E and tabs.
bool is_visible_ascii(std::string_view value);
// An unsigned 32-bit decimal with an optional leading "+" ("+7", "007"); nothing else.
std::optional<std::uint32_t> parse_u32_decimal(std::string_view text);
// The command key of an endpoint URL ("http://ipc.localhost/plugin%3Aapp%7Cname" or
// "ipc://localhost/..."): the path without its leading "/", percent-decoded, with invalid UTF-8
// replaced by U+FFFD; query and fragment are not part of it.
std::string command_key_from_url(std::string_view url);

}  // namespace orlith
