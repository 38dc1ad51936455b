#include "bare_exchanges.hpp"

namespace bare {
namespace {

constexpr std::string_view kFixedAnswer = "\"Orlith\"";

// The headers the shell puts on every answer of its own scheme.
void add_cors_headers(Headers& headers) {
  headers.emplace_back("Access-Control-Allow-Origin", "*");
  // Without this a page of another origin could not read Shell-Response from its script.
  headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
}

// A call's success as the shell answers it.
HttpAnswer json_success(std::string body) {
  HttpAnswer answer;
  answer.headers.emplace_back("Content-Type", "application/json");
  answer.headers.emplace_back("Shell-Response", "ok");
  add_cors_headers(answer.headers);
  answer.body = std::move(body);
  return answer;
}

// Refusals carry the CORS headers too, so that the page can read their status and text, but no
// Shell-Response.
HttpAnswer plain_answer(int status, std::string text) {
  HttpAnswer answer;
  answer.status = status;
  answer.headers.emplace_back("Content-Type", "text/plain");
  add_cors_headers(answer.headers);
  answer.body = std::move(text);
  return answer;
}

// The first path segment of "bare://localhost/<mode>/...".
std::string_view mode_of(std::string_view url) {
  const auto authority = url.find("://");
  if (authority == std::string_view::npos) return {};
  const auto path = url.find('/', authority + 3);
  if (path == std::string_view::npos) return {};
  std::string_view mode = url.substr(path + 1);
  return mode.substr(0, mode.find('/'));
}

// Where the value of a one-member object {"key":V} lies in its text; none when the text is not
// of that shape. Keys here never hold a colon, so the first colon ends the key.
std::optional<std::pair<std::size_t, std::size_t>> member_value_span(std::string_view object) {
  if (object.size() < 2 || object.front() != '{' || object.back() != '}') return std::nullopt;
  const auto colon = object.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  // For {"path":"ab"}, 13 bytes with the colon at 7, this gives start 8 and length 4. The closing
  // brace lies behind the colon, so the subtraction cannot wrap.
  return std::pair{colon + 1, object.size() - colon - 2};
}

std::string answer_script(std::string_view id, std::string_view value_expression) {
  std::string script;
  // The fixed text takes 23 characters, which leaves 25 for the id before the string has to grow.
  script.reserve(value_expression.size() + 48);
  script += "window.__bareAnswer(";
  script += id;
  script += ", ";
  script += value_expression;
  script += ')';
  return script;
}

// The shape of the shell's delivery script: the receiver called if it exists, with the event
// object and a list of listener ids. `single` leaves out both, which lets the engine read the
// script as JSON with padding, a fast path the shell's script cannot take.
std::string event_script(std::string_view event_object, bool single) {
  std::string script;
  script.reserve(event_object.size() + 32);
  script += single ? "window.__bareEvent(" : "window.__bareEvent?.(";
  script += event_object;
  script += single ? ")" : ", [0])";
  return script;
}

// The decimal digits that follow `"callback":` in a call message's text; empty when there are none.
std::string_view callback_of(std::string_view message) {
  constexpr std::string_view kMember = "\"callback\":";
  const auto at = message.find(kMember);
  if (at == std::string_view::npos) return {};
  const std::string_view digits = message.substr(at + kMember.size());
  return digits.substr(0, digits.find_first_not_of("0123456789"));
}

bool is_decimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

RequestExchange BareExchanges::on_request(std::string_view method, std::string_view url, std::string body) {
  RequestExchange exchange;
  if (method == "OPTIONS") {
    HttpAnswer answer;
    answer.headers.emplace_back("Access-Control-Allow-Headers", "*");
    add_cors_headers(answer.headers);
    exchange.answer = std::move(answer);
    return exchange;
  }
  if (method != "POST") {
    exchange.answer = plain_answer(405, "only POST and OPTIONS are allowed");
    return exchange;
  }
  const std::string_view mode = mode_of(url);
  if (mode == "name") {
    exchange.answer = json_success(std::string(kFixedAnswer));
  } else if (mode == "value") {
    const auto span = member_value_span(body);
    if (!span) {
      exchange.answer = plain_answer(400, "the body is not an object of one member");
      return exchange;
    }
    // Cut in place: the answer is the request's own bytes, moved on.
    body.resize(span->first + span->second);
    body.erase(0, span->first);
    exchange.answer = json_success(std::move(body));
  } else if (mode == "event" || mode == "event1") {
    exchange.scripts.push_back(event_script(body, mode == "event1"));
    exchange.answer = json_success("null");
  } else if (mode == "kept") {
    exchange.answer = json_success(m_kept_answer);
  } else if (mode == "keep") {
    m_kept_answer = std::move(body);
    exchange.answer = json_success("null");
  } else {
    exchange.answer = plain_answer(400, "unknown bare exchange");
  }
  return exchange;
}

std::optional<std::vector<std::string>> BareExchanges::on_message(std::string_view text) {
  constexpr std::string_view kPrefix = "bare:";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  std::vector<std::string> scripts;
  std::string_view rest = text.substr(kPrefix.size());
  const auto id_end = rest.find(':');
  const std::string_view id = rest.substr(0, id_end);
  if (id_end == std::string_view::npos || !is_decimal(id)) {
    scripts.emplace_back("console.error('bare: a message without an id')");
    return scripts;
  }
  rest.remove_prefix(id_end + 1);
  const auto mode_end = rest.find(':');
  const std::string_view mode = rest.substr(0, mode_end);
  rest = mode_end == std::string_view::npos ? std::string_view() : rest.substr(mode_end + 1);
  // For value and event: the envelope, then on a line of its own the body.
  const auto body_start = rest.find('\n');
  const std::string_view body = body_start == std::string_view::npos ? std::string_view() : rest.substr(body_start + 1);

  if (mode == "script") {
    const std::string_view callback = callback_of(rest);
    if (callback.empty()) {
      scripts.emplace_back("console.error('bare: a call message without a callback')");
      return scripts;
    }
    std::string script = "window.__bareBridge.runCallback(";
    script += callback;
    script += ", ";
    script += kFixedAnswer;
    script += ')';
    scripts.push_back(std::move(script));
  } else if (mode == "bridge") {
    scripts.push_back("window.__bareBridgeScript = function (window) {\n" + m_bridge_script + "\n};");
    scripts.push_back(answer_script(id, m_bridge_script.empty() ? "'no bridge script here'" : "null"));
  } else if (mode == "name") {
    scripts.push_back(answer_script(id, kFixedAnswer));
  } else if (mode == "value") {
    const auto span = member_value_span(body);
    scripts.push_back(
        answer_script(id, span ? body.substr(span->first, span->second) : std::string_view("undefined")));
  } else if (mode == "event" || mode == "event1") {
    scripts.push_back(event_script(body, mode == "event1"));
    scripts.push_back(answer_script(id, "null"));
  } else if (mode == "kept") {
    scripts.push_back(answer_script(id, m_kept_expression));
  } else if (mode == "keep") {
    m_kept_expression = std::string(rest);
    scripts.push_back(answer_script(id, "null"));
  } else {
    scripts.push_back(answer_script(id, "'unknown bare exchange'"));
  }
  return scripts;
}

}  // namespace bare
