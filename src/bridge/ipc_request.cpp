/*
 * Translates between HTTP requests from a page and the shell's invoke calls and answers.
 * read_ipc_request answers OPTIONS and unsupported methods itself and passes a POST to read_call,
 * which checks the headers and reads the body. The result is either a call ready to dispatch or a
 * finished error response. ipc_answer_response makes the reply to a dispatched call. Each response
 * built here carries the CORS headers, without which a page of another origin could not read it.
 */
#include "bridge/ipc_request.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "base/hex_digit.hpp"
#include "base/json_writer.hpp"
#include "base/url.hpp"
#include "bridge/page_json.hpp"

namespace orlith {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_digit_value(text[i + 1]);
      const int low = hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        // "%41" gives 4 * 16 + 1 = 65, the letter A. The result may be any byte, which is why
        // command_key_from_url repairs the UTF-8 afterwards.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Each maximal ill-formed subsequence becomes one U+FFFD, as browsers decode. ASCII, the usual
// case, is handed back as it is.
std::string utf8_lossy(std::string in) {
  // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and pass
  // as ASCII.
  const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  if (std::all_of(in.begin(), in.end(), is_ascii)) return in;
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      out += in[i++];
      continue;
    }
    // `need` is the number of continuation bytes still to come, and low and high bound the next
    // one. Some lead bytes narrow the range for the first continuation byte only.
    std::size_t need = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      // 0x80 to 0xC1 and 0xF5 to 0xFF cannot start a sequence, so each such byte is replaced on
      // its own.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    std::size_t got = 0;
    while (got < need && end < in.size()) {
      const auto c = static_cast<unsigned char>(in[end]);
      // The offending byte is not consumed; the outer loop looks at it again as a possible lead.
      // E2 82 41 thus becomes one U+FFFD followed by "A", and the letter is not lost.
      if (c < low || c > high) break;
      // Later continuation bytes have the full range again.
      low = 0x80;
      high = 0xBF;
      ++end;
      ++got;
    }
    if (got == need) out.append(in, i, end - i);
    else out += kReplacement;
    i = end;
  }
  return out;
}

// Built at compile time, with one slot for each byte value. The lookup must index by unsigned
// char, as a negative char would read before the array.
constexpr std::array<bool, 256> kTokenChars = [] {
  std::array<bool, 256> token{};
  for (int c = 0; c < 256; ++c)
    token[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  for (char c : std::string_view("!#$%&'*+-.^_`|~")) token[static_cast<unsigned char>(c)] = true;
  return token;
}();

bool is_token_char(char c) { return kTokenChars[static_cast<unsigned char>(c)]; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// type "/" subtype *( OWS ";" OWS name "=" ( token / quoted-string ) ), surrounding whitespace
// allowed. Returns the essence "type/subtype" in lower case; parameters are checked, not kept.
std::optional<std::string> media_type_essence(std::string_view text) {
  // The cursor is shared: skip_space and token both advance it, so the order of the calls below is
  // the grammar itself.
  std::size_t i = 0;
  const auto skip_space = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  const auto token = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_token_char(text[i])) ++i;
    return text.substr(start, i - start);
  };
  skip_space();
  const std::string_view type = token();
  if (type.empty() || i >= text.size() || text[i] != '/') return std::nullopt;
  ++i;
  const std::string_view subtype = token();
  if (subtype.empty()) return std::nullopt;
  // Each turn reads one parameter, and only the end of the text leaves the loop successfully.
  // `Application/JSON; charset="utf-8"` yields "application/json", while "a/b;" is refused because
  // no name follows the semicolon.
  while (true) {
    skip_space();
    if (i == text.size()) break;
    if (text[i] != ';') return std::nullopt;
    ++i;
    skip_space();
    if (token().empty() || i >= text.size() || text[i] != '=') return std::nullopt;
    ++i;
    if (i < text.size() && text[i] == '"') {
      ++i;
      bool closed = false;
      while (i < text.size() && !closed) {
        // A backslash takes the next character with it, so an escaped quote does not close the
        // string.
        if (text[i] == '\\' && i + 1 < text.size()) i += 2;
        else if (text[i++] == '"') closed = true;
      }
      if (!closed) return std::nullopt;
    } else if (token().empty()) {
      return std::nullopt;
    }
  }
  std::string essence;
  for (char c : type) essence += lower(c);
  essence += '/';
  for (char c : subtype) essence += lower(c);
  return essence;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The failure texts of one header, in the order they are checked.
struct HeaderMessages {
  std::string_view name;
  std::string_view missing;
  std::string_view not_visible;
};

// The result is a view, so read_call copies what it keeps before it moves the headers away.
Result<std::string_view> visible_header(const HeaderList& headers, const HeaderMessages& messages) {
  const auto value = find_header(headers, messages.name);
  if (!value) return fail(std::string(messages.missing));
  if (!is_visible_ascii(*value)) return fail(std::string(messages.not_visible));
  return *value;
}

// The checks run from missing to not visible to not numeric, and the first that fails picks the
// message.
Result<std::uint32_t> callback_header(const HeaderList& headers, const HeaderMessages& messages,
                                      std::string_view not_numeric) {
  auto value = visible_header(headers, messages);
  if (!value) return std::unexpected(value.error());
  if (auto id = parse_u32_decimal(*value)) return *id;
  return fail(std::string(not_numeric));
}

// Pages call many times from one origin, and an origin text parses the same way every time, so
// the last one that parsed is remembered (per thread) and only a new text is parsed again.
bool is_url(std::string_view origin) {
  thread_local std::string last_parsed;
  // An empty cache means nothing has parsed yet. Without the emptiness test, an empty origin would
  // equal it and be accepted unparsed.
  if (!last_parsed.empty() && origin == last_parsed) return true;
  if (!Url::parse(origin)) return false;
  last_parsed.assign(origin);
  return true;
}

// The order of the checks decides which error a page sees when several things are wrong: content
// type, key, origin, the two callback ids, then the body. The key is only copied here, not
// compared. On success the request's headers have been moved out, and a raw body too, so the
// caller must not use them again.
Result<InvokeRequest> read_call(HttpRequest& request) {
  InvokeRequest call;
  call.command = command_key_from_url(request.url);

  // A Content-Type that is absent or not visible ASCII leaves these defaults, so the body is read
  // as raw bytes. The essence selects the body format; media_type keeps the parameters and serves
  // only the error text.
  std::string essence(kOctetStream);
  std::string media_type(kOctetStream);
  if (const auto content_type = find_header(request.headers, "Content-Type");
      content_type && is_visible_ascii(*content_type)) {
    auto parsed = media_type_essence(*content_type);
    if (!parsed) return fail("unknown content type");
    essence = std::move(*parsed);
    media_type = std::string(trim(*content_type));
  }

  auto key = visible_header(request.headers, {"Shell-Invoke-Key", "missing Shell-Invoke-Key header",
                                              "Shell invoke key header value must be a string"});
  if (!key) return std::unexpected(key.error());
  call.invoke_key = std::string(*key);

  auto origin = visible_header(request.headers, {"Origin", "missing Origin header",
                                                 "Origin header value must be a string"});
  if (!origin) return std::unexpected(origin.error());
  if (!is_url(*origin)) return fail("Origin header is not a valid URL");
  call.url = std::string(*origin);

  auto callback = callback_header(
      request.headers,
      {"Shell-Callback", "missing Shell-Callback header", "Shell callback header value must be a string"},
      "Shell callback header value must be a numeric string");
  if (!callback) return std::unexpected(callback.error());
  call.callback = *callback;

  auto error = callback_header(
      request.headers,
      {"Shell-Error", "missing Shell-Error header", "Shell error header value must be a string"},
      "Shell error header value must be a numeric string");
  if (!error) return std::unexpected(error.error());
  call.error = *error;

  if (essence == kOctetStream) {
    call.body = RawBody{std::move(request.body)};
  } else if (essence == kJson) {
    if (request.body.empty()) {
      // An empty JSON body counts as a call without arguments; a lookup then reports a missing key
      // instead of a parse failure.
      call.body = Json::object();
    } else {
      auto body = parse_page_json(request.body);
      if (!body) return std::unexpected(body.error());
      call.body = std::move(*body);
    }
  } else {
    return fail("content type " + media_type + " is not implemented");
  }
  // Moved last, because the lookups above read from request.headers.
  call.headers = std::move(request.headers);
  return call;
}

HttpResponse with_cors(HttpResponse response) {
  add_ipc_cors_headers(response);
  return response;
}

}  // namespace

bool is_http_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

bool is_visible_ascii(std::string_view value) {
  for (char c : value) {
    // Bytes from 0x80 up fail whichever way char is signed: they are either negative, and so below
    // 0x20, or above 0x7E.
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  // from_chars accepts no plus sign, so one is removed here. The digit test after it refuses "++7"
  // and "-7".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: "4294967296" sets the error code for overflow, while "12x" parses as 12
  // but stops before the end.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string command_key_from_url(std::string_view url) {
  std::string_view path = url;
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    const std::string_view after_scheme = url.substr(scheme_end + 3);
    const auto path_start = after_scheme.find_first_of("/?#");
    path = path_start == std::string_view::npos ? std::string_view() : after_scheme.substr(path_start);
  }
  // The query and fragment are cut before decoding, so an encoded "%3F" stays in the key as a
  // question mark.
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return utf8_lossy(percent_decode(path));
}

std::variant<InvokeRequest, HttpResponse> read_ipc_request(HttpRequest request) {
  // Browsers send OPTIONS as a CORS preflight when a call carries custom headers, and without this
  // answer the POST would not follow.
  if (request.method == "OPTIONS") {
    HttpResponse response;
    response.headers.emplace_back("Access-Control-Allow-Headers", "*");
    return with_cors(std::move(response));
  }
  if (request.method != "POST") {
    HttpResponse response;
    response.status = 405;
    response.headers.emplace_back("Content-Type", "text/plain");
    response.body = "only POST and OPTIONS are allowed";
    return with_cors(std::move(response));
  }
  auto call = read_call(request);
  if (!call) return ipc_error_response(std::move(call.error().message));
  return std::move(*call);
}

// The status is not set for any kind of answer, not even a Failure; the page tells success from
// failure by the Shell-Response header, and JSON from raw bytes by Content-Type.
HttpResponse ipc_answer_response(InvokeAnswer answer) {
  HttpResponse response;
  std::string_view outcome = "ok";
  std::string_view content_type = kJson;
  if (auto* json = std::get_if<JsonSuccess>(&answer)) {
    response.body = std::move(json->json_text);
  } else if (auto* raw = std::get_if<RawSuccess>(&answer)) {
    content_type = kOctetStream;
    response.body = std::move(raw->bytes);
  } else {
    outcome = "error";
    response.body = write_json(std::get<Failure>(answer).value, JsonTextForm::Compact);
  }
  response.headers.emplace_back("Content-Type", std::string(content_type));
  response.headers.emplace_back("Shell-Response", std::string(outcome));
  return with_cors(std::move(response));
}

// Used by read_ipc_request for a call that could not be read. It differs from a command's own
// Failure in having status 500, plain text and no Shell-Response header.
HttpResponse ipc_error_response(std::string message) {
  HttpResponse response;
  response.status = 500;
  response.headers.emplace_back("Content-Type", "text/plain");
  response.body = std::move(message);
  return with_cors(std::move(response));
}

// Headers are appended, not replaced, so call this once per response. A browser hides
// Shell-Response from cross-origin scripts unless it is listed as exposed.
void add_ipc_cors_headers(HttpResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
}

}  // namespace orlith
