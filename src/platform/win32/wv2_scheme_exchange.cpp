/*
 * Takes a page's request to a shell scheme from the runtime's event to its end. The URL is matched
 * against the base address built for each scheme, and the request is copied out of its COM objects
 * into plain strings. A Wv2SchemeResponder then ends the exchange once: respond sets a response,
 * drop passes the open request on to UnansweredRequests, and the destructor answers with an error
 * if neither was called. leave_event has to be called when the event ends, since a deferral can
 * only be taken before that.
 */
#include "platform/win32/wv2_scheme_exchange.hpp"

#include <shlwapi.h>

#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_os.hpp"

namespace orlith::win32 {
namespace {

std::string scheme_base(std::string_view scheme, bool use_https) {
  return std::string(use_https ? "https://" : "http://") + std::string(scheme) + ".localhost/";
}

// Folds ASCII letters only, independent of the locale, which is enough for URL schemes, host names
// and header names.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

Result<std::string> read_stream(IStream* stream) {
  std::string bytes;
  // A request without a body may have no stream, which reads as an empty body and not as an error.
  if (!stream) return bytes;
  char chunk[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(chunk, sizeof chunk, &read);
    if (FAILED(result)) return fail("the request body could not be read: " + hresult_text(result));
    // The bytes are added before the result is judged, as the read that reports the end can still
    // bring some: 20000 bytes may come as 16384 with S_OK and then 3616 with S_FALSE.
    bytes.append(chunk, read);
    // S_FALSE or a short read: the end of the stream.
    if (result != S_OK || read == 0) return bytes;
  }
}

Result<HeaderList> read_headers(ICoreWebView2WebResourceRequest* request) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  HRESULT result = request->get_Headers(headers.put());
  if (FAILED(result)) return fail("the request headers could not be read: " + hresult_text(result));
  ComPtr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  result = headers->GetIterator(iterator.put());
  if (FAILED(result)) return fail("the request headers could not be read: " + hresult_text(result));
  HeaderList list;
  for (;;) {
    BOOL has_current = FALSE;
    result = iterator->get_HasCurrentHeader(&has_current);
    if (FAILED(result)) return fail("the request headers could not be read: " + hresult_text(result));
    if (!has_current) return list;
    // Both start as null, so the helper below gets a defined value even if the call fails without
    // setting them.
    LPWSTR name = nullptr;
    LPWSTR value = nullptr;
    result = iterator->GetCurrentHeader(&name, &value);
    // Both texts are taken over before the result is checked, so a failing call leaves no memory
    // behind.
    std::string name_text = take_task_memory_utf8(name);
    std::string value_text = take_task_memory_utf8(value);
    if (FAILED(result)) return fail("the request headers could not be read: " + hresult_text(result));
    // A name that occurs twice stays two entries, in the order the runtime gives them.
    list.emplace_back(std::move(name_text), std::move(value_text));
    // The call wants this output, but nothing reads it: the check at the top of the loop decides
    // whether a header is left.
    BOOL has_next = FALSE;
    result = iterator->MoveNext(&has_next);
    if (FAILED(result)) return fail("the request headers could not be read: " + hresult_text(result));
  }
}

constexpr std::string_view kNotAnswered = "the shell did not answer this request";
constexpr std::string_view kTooManyUnanswered = "too many requests of this page are left unanswered";

bool breaks_line(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

std::wstring scheme_filter(std::string_view scheme, bool use_https) {
  return to_wide(scheme_base(scheme, use_https) + "*");
}

std::optional<std::string> scheme_of_url(std::string_view url, const std::vector<std::string>& schemes,
                                         bool use_https) {
  for (const std::string& scheme : schemes)
    if (starts_with_ignoring_case(url, scheme_base(scheme, use_https))) return scheme;
  return std::nullopt;
}

Result<HttpRequest> read_resource_request(ICoreWebView2WebResourceRequest* request) {
  HttpRequest out;
  LPWSTR text = nullptr;
  HRESULT result = request->get_Method(&text);
  out.method = take_task_memory_utf8(text);
  if (FAILED(result)) return fail("the request method could not be read: " + hresult_text(result));
  // The old pointer has already been taken over. If get_Uri failed without setting a new one, it
  // would be taken a second time.
  text = nullptr;
  result = request->get_Uri(&text);
  out.url = take_task_memory_utf8(text);
  if (FAILED(result)) return fail("the request URL could not be read: " + hresult_text(result));
  auto headers = read_headers(request);
  if (!headers) return std::unexpected(headers.error());
  out.headers = std::move(*headers);
  ComPtr<IStream> content;
  result = request->get_Content(content.put());
  if (FAILED(result)) return fail("the request body could not be read: " + hresult_text(result));
  auto body = read_stream(content.get());
  if (!body) return std::unexpected(body.error());
  out.body = std::move(*body);
  return out;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

std::string response_header_block(const HeaderList& headers) {
  std::string block;
  for (const auto& [name, value] : headers) {
    // The whole header is skipped, not shortened: a value with a line break in its middle leaves
    // nothing of that header in the block.
    if (name.empty() || breaks_line(name) || breaks_line(value)) continue;
    // The break goes before each header but the first, so the block never ends in an empty line:
    // two headers give "A: 1", CRLF, "B: 2".
    if (!block.empty()) block += "\r\n";
    block += name + ": " + value;
  }
  return block;
}

// Must be made inside the runtime's event, as m_in_event starts out true and take_deferral relies
// on it.
Wv2SchemeResponder::Wv2SchemeResponder(ComPtr<ICoreWebView2Environment> environment,
                                       ComPtr<ICoreWebView2WebResourceRequestedEventArgs> request,
                                       std::weak_ptr<UnansweredRequests> unanswered)
    : m_environment(std::move(environment)), m_request(std::move(request)), m_unanswered(std::move(unanswered)) {}

std::optional<std::string> lost_part_of_call(const HttpRequest& request) {
  if (request.method != "POST") return std::nullopt;
  const auto has = [&](std::string_view name) {
    // Equal length together with a matching prefix makes this a comparison of whole names:
    // "Origin" matches "origin" but not "Origin-Trial".
    for (const auto& [header, value] : request.headers)
      if (header.size() == name.size() && starts_with_ignoring_case(header, name)) return true;
    return false;
  };
  // Checked first, so a POST that lost both parts is reported by its header. A POST with an
  // origin, no content type and an empty body counts as whole.
  if (!has("Origin")) return "the Origin header";
  if (has("Content-Type") && request.body.empty()) return "the body";
  return std::nullopt;
}

// Only sets the response. If the request is held by a deferral, completing that is left to the
// caller.
Result<void> put_error_response(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* request,
                                std::string_view message, ErrorAnswer kind) {
  if (!environment || !request) return fail("the web view is gone");
  const std::string text(message);
  // SHCreateMemStream copies the bytes, so the local text may go, and it returns a reference that
  // adopt takes over without adding another.
  ComPtr<IStream> body = ComPtr<IStream>::adopt(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(text.data()), static_cast<UINT>(text.size())));
  if (!body) return fail("no memory for the response body");
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  // The bridge reads Shell-Response only where the page may see it.
  const wchar_t* headers = kind == ErrorAnswer::Resend
                               ? L"Content-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                                 L"Access-Control-Expose-Headers: Shell-Response\r\nShell-Response: resend"
                               : L"Content-Type: text/plain\r\nAccess-Control-Allow-Origin: *";
  HRESULT result = environment->CreateWebResourceResponse(body.get(), 500, to_wide(reason_phrase(500)).c_str(),
                                                          headers, answer.put());
  if (FAILED(result)) return fail(hresult_text(result));
  result = request->put_Response(answer.get());
  if (FAILED(result)) return fail(hresult_text(result));
  return {};
}

void UnansweredRequests::keep(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> request,
                              ComPtr<ICoreWebView2Deferral> deferral) {
  // Room is made before the new request is added, so the count never passes kMaxHeld: the 257th
  // request ends the first.
  if (m_requests.size() >= kMaxHeld) {
    // Moved out of the queue before the pop, so both references live until the request has been
    // completed.
    auto [oldest, held] = std::move(m_requests.front());
    m_requests.pop_front();
    if (auto put = put_error_response(m_environment.get(), oldest.get(), kTooManyUnanswered); !put)
      write_standard_error_line("a held scheme request could not be ended: " + put.error().message);
    // Comes after the response is set, because completing the deferral lets the runtime go on with
    // whatever it finds.
    if (held) held->Complete();
  }
  m_requests.emplace_back(std::move(request), std::move(deferral));
}

Wv2SchemeResponder::~Wv2SchemeResponder() {
  // The shell answers or holds every exchange; one it let go of without either gets an error,
  // rather than going on to the network.
  if (m_done || !m_request) return;
  if (auto put = put_error_response(m_environment.get(), m_request.get(), kNotAnswered); !put)
    write_standard_error_line("a scheme request could not be answered: " + put.error().message);
  // Without a deferral the event is still running, and the response set above is enough.
  if (m_deferral) m_deferral->Complete();
}

void Wv2SchemeResponder::respond(HttpResponse response) {
  if (m_done) return;
  if (auto put = put_response(response); !put)
    write_standard_error_line("a scheme request could not be answered: " + put.error().message);
  // No deferral means the answer came inside the event, where there is nothing to complete.
  if (m_deferral) {
    if (const HRESULT result = m_deferral->Complete(); FAILED(result))
      write_standard_error_line("a scheme request could not be completed: " + hresult_text(result));
  }
  // Reached even when setting the response failed: the exchange is over either way, and a second
  // respond does nothing.
  finish();
}

void Wv2SchemeResponder::drop() {
  if (m_done) return;
  // Inside the event the request must be held open now, or the runtime goes on without the shell.
  if (!m_deferral) {
    if (auto taken = take_deferral(); !taken) write_standard_error_line(taken.error().message);
  }
  // The exchange empties m_deferral, so the finish below cannot release what the list now owns. If
  // the list is gone with its web view, finish just lets the references go.
  if (auto unanswered = m_unanswered.lock(); unanswered && m_deferral)
    unanswered->keep(m_request, std::exchange(m_deferral, nullptr));
  finish();
}

Result<void> Wv2SchemeResponder::leave_event() {
  Result<void> held;
  // An exchange already answered or dropped needs no deferral, and one that has a deferral must
  // not take a second. Otherwise the default result, a success, is returned.
  if (!m_done && !m_deferral) held = take_deferral();
  // Cleared even when taking the deferral failed, so that take_deferral refuses any later try
  // outside the event.
  m_in_event = false;
  return held;
}

Result<void> Wv2SchemeResponder::put_response(const HttpResponse& response) {
  if (!m_request || !m_environment) return fail("the web view is gone");
  ComPtr<IStream> body = ComPtr<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(response.body.data()), static_cast<UINT>(response.body.size())));
  if (!body) return fail("no memory for the response body");
  ComPtr<ICoreWebView2WebResourceResponse> answer;
  // A status without a known phrase, 418 for example, goes out with its number and an empty
  // reason.
  const std::wstring reason = to_wide(reason_phrase(response.status));
  const std::wstring headers = to_wide(response_header_block(response.headers));
  HRESULT result = m_environment->CreateWebResourceResponse(body.get(), response.status, reason.c_str(),
                                                            headers.c_str(), answer.put());
  if (FAILED(result)) return fail(hresult_text(result));
  result = m_request->put_Response(answer.get());
  if (FAILED(result)) return fail(hresult_text(result));
  return {};
}

Result<void> Wv2SchemeResponder::take_deferral() {
  if (!m_in_event) return fail("a scheme request can only be held open during its event");
  if (!m_request) return fail("the web view is gone");
  // Both callers check that m_deferral is empty first, so no earlier deferral is overwritten here.
  const HRESULT result = m_request->GetDeferral(m_deferral.put());
  if (FAILED(result)) return fail("a scheme request could not be held open: " + hresult_text(result));
  return {};
}

void Wv2SchemeResponder::finish() {
  // From here on respond, drop and the destructor return at once, so none of them reaches the
  // pointers released below.
  m_done = true;
  m_deferral.reset();
  m_request.reset();
  m_environment.reset();
}

}  // namespace orlith::win32
