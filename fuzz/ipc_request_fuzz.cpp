// Everything of an `ipc` scheme request is page input. The input is split into a method
// selector byte, then lines: the URL, "name:value" header lines up to an empty line, then the
// body. Beyond not crashing: every answer carries the CORS headers and has one of the three
// statuses, and a call's command key is valid UTF-8 and its JSON body can be written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/unicode.hpp"
#include "bridge/ipc_request.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size())
    if (!orlith::next_code_point(text, pos)) return false;
  return true;
}

void check_response(const orlith::HttpResponse& response) {
  check(response.status == 200 || response.status == 405 || response.status == 500);
  check(orlith::find_header(response.headers, "Access-Control-Allow-Origin") == "*");
  check(orlith::find_header(response.headers, "Access-Control-Expose-Headers") == "Shell-Response");
}

std::string_view next_line(std::string_view& input) {
  const auto end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (input.empty()) return 0;
  static constexpr const char* kMethods[] = {"POST", "OPTIONS", "GET", "post"};
  orlith::HttpRequest request;
  request.method = kMethods[static_cast<unsigned char>(input.front()) % 4];
  input.remove_prefix(1);
  request.url = next_line(input);
  while (!input.empty()) {
    const std::string_view line = next_line(input);
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) request.headers.emplace_back(line, "");
    else request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
  }
  request.body = input;

  check(valid_utf8(orlith::command_key_from_url(request.url)));
  const auto result = orlith::read_ipc_request(request);
  if (const auto* response = std::get_if<orlith::HttpResponse>(&result)) {
    check_response(*response);
    return 0;
  }
  const auto& call = std::get<orlith::InvokeRequest>(result);
  check(request.method == "POST");
  check(valid_utf8(call.command));
  check(call.headers == request.headers);
  if (const auto* body = std::get_if<orlith::Json>(&call.body)) {
    const std::string text = body->dump();
    check_response(orlith::ipc_answer_response(orlith::JsonSuccess{text}));
    check_response(orlith::ipc_answer_response(orlith::Failure{*body}));
  }
  return 0;
}
