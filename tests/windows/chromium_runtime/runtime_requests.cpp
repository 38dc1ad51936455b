// A page's request that the shell's filters matched, as the runtime hands it over: the request
// with its headers and body, the event's arguments through which the shell answers (at once,
// or later through a deferral), and the responses the shell makes.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "base/base64.hpp"
#include "double_stream.hpp"
#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime_objects.hpp"

namespace orlith::win32::testing::chromium {
namespace {

using Headers = std::vector<std::pair<std::wstring, std::wstring>>;

// Walks a header list by index. The list is shared and const, so an iterator the shell keeps stays
// usable after the request and its headers object are released, and nothing can change it
// mid-walk.
class HeaderIteratorObject final : public Object<Stub<ICoreWebView2HttpHeadersCollectionIterator>> {
 public:
  explicit HeaderIteratorObject(std::shared_ptr<const Headers> headers) : m_headers(std::move(headers)) {}

  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    // Both outs are checked and cleared before the position is looked at, so a call past the last
    // header fails without leaving stale pointers behind.
    if (!detail::clear_outs(name, value)) return E_POINTER;
    if (m_index >= m_headers->size()) return detail::invalid_state();
    const auto& [header, text] = (*m_headers)[m_index];
    if (HRESULT copied = copy_to_task_memory(header, name); FAILED(copied)) return copied;
    return copy_to_task_memory(text, value);
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has_current) override {
    return detail::answer(has_current, detail::as_bool(m_index < m_headers->size()));
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has_next) override {
    // The index stops at the list's size, so further calls at the end are harmless. With two
    // headers the first call moves to 1 and reports true, the second moves to 2 and reports false,
    // and a third stays at 2 and reports false again.
    if (m_index < m_headers->size()) ++m_index;
    return detail::answer(has_next, detail::as_bool(m_index < m_headers->size()));
  }

 private:
  ~HeaderIteratorObject() override = default;

  std::shared_ptr<const Headers> m_headers;
  std::size_t m_index = 0;
};

// Header names are matched without regard to case, by ordinal comparison, so the user's locale has
// no influence. The -1 lengths mean that both strings are read up to their terminating null.
bool same_name(const std::wstring& a, const std::wstring& b) { return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL; }

class RequestHeadersObject final : public Object<Stub<ICoreWebView2HttpRequestHeaders>> {
 public:
  explicit RequestHeadersObject(std::shared_ptr<const Headers> headers) : m_headers(std::move(headers)) {}

  // Returns the first match in the order the driver listed the headers; further values under the
  // same name can be reached only through the iterator. A missing header is an error, which keeps
  // it distinct from one whose value is empty.
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    if (!detail::clear_outs(value)) return E_POINTER;
    for (const auto& [header, text] : *m_headers)
      if (same_name(header, detail::text_of(name))) return copy_to_task_memory(text, value);
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    bool found = false;
    for (const auto& [header, text] : *m_headers) found = found || same_name(header, detail::text_of(name));
    return detail::answer(contains, detail::as_bool(found));
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
    // Each call starts a new iterator at the first header, so several walks over the same list do
    // not disturb each other.
    return make<HeaderIteratorObject>(m_headers).copy_to(iterator);
  }

 private:
  ~RequestHeadersObject() override = default;

  std::shared_ptr<const Headers> m_headers;
};

// The request as a read-only snapshot. The header list is moved once into shared storage, and the
// headers objects and iterators handed out refer to that storage instead of to this object.
class RequestObject final : public Object<Stub<ICoreWebView2WebResourceRequest>> {
 public:
  RequestObject(std::wstring method, std::wstring uri, Headers headers, ComPtr<IStream> content)
      : m_method(std::move(method)), m_uri(std::move(uri)),
        m_headers(std::make_shared<const Headers>(std::move(headers))), m_content(std::move(content)) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_to_task_memory(m_uri, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override { return copy_to_task_memory(m_method, method); }
  // No stream at all for a request without a body, as the runtime does.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override { return m_content.copy_to(content); }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    return make<RequestHeadersObject>(m_headers).copy_to(headers);
  }

 private:
  ~RequestObject() override = default;

  std::wstring m_method;
  std::wstring m_uri;
  std::shared_ptr<const Headers> m_headers;
  ComPtr<IStream> m_content;
};

// Lets the shell answer after its event handler has returned. It holds the exchange alive until
// then; it is Complete that finishes the exchange, and merely releasing the deferral sends
// nothing.
class DeferralObject final : public Object<Stub<ICoreWebView2Deferral>> {
 public:
  explicit DeferralObject(std::shared_ptr<Exchange> exchange) : m_exchange(std::move(exchange)) {}

  HRESULT STDMETHODCALLTYPE Complete() override {
    // This check comes before the completed mark is set, so a call refused during synchronous
    // input leaves the deferral open and can be made again later.
    if (in_input_sync_call()) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    if (m_completed) return detail::invalid_state();
    m_completed = true;
    m_exchange->finish();
    return S_OK;
  }

 private:
  ~DeferralObject() override = default;

  std::shared_ptr<Exchange> m_exchange;
  bool m_completed = false;
};

// The shell's answer is only stored in the shared exchange here; Exchange::finish sends it. The
// deferral works on the same exchange, so a response set through kept arguments still counts until
// the deferral completes.
class RequestArgs final : public Object<Stub<ICoreWebView2WebResourceRequestedEventArgs>> {
 public:
  RequestArgs(std::shared_ptr<Exchange> exchange, ComPtr<ICoreWebView2WebResourceRequest> request,
              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : m_exchange(std::move(exchange)), m_request(std::move(request)), m_context(context) {}

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return m_request.copy_to(request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return m_exchange->response.copy_to(response);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    if (in_input_sync_call()) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
    // Once answered, the page has its response; a later one changes nothing.
    if (m_exchange->finished) return detail::invalid_state();
    // Until the exchange is finished a later response replaces an earlier one, and only the last
    // one set is sent.
    m_exchange->response = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (!detail::clear_outs(deferral)) return E_POINTER;
    // An exchange gives out one deferral at most: the flag set below is not cleared again in this
    // class, so a second request for one is refused.
    if (m_exchange->finished || m_exchange->deferred) return detail::invalid_state();
    m_exchange->deferred = true;
    return make<DeferralObject>(m_exchange).copy_to(deferral);
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    return detail::answer(context, m_context);
  }

 private:
  ~RequestArgs() override = default;

  std::shared_ptr<Exchange> m_exchange;
  ComPtr<ICoreWebView2WebResourceRequest> m_request;
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT m_context;
};

// "Name: value" lines joined by CRLF, as CreateWebResourceResponse takes them.
Json header_lines(const std::wstring& block) {
  Json list = Json::array();
  std::size_t start = 0;
  // For "A: 1\r\nB:2" the first CRLF is at 4, giving the line "A: 1" and a new start of 6. No CRLF
  // follows, so the end becomes the size, 9, the line is "B:2", and the start of 11 ends the loop.
  // The result is [["A","1"],["B","2"]].
  while (start < block.size()) {
    std::size_t end = block.find(L"\r\n", start);
    if (end == std::wstring::npos) end = block.size();
    const std::wstring line = block.substr(start, end - start);
    start = end + 2;
    const std::size_t colon = line.find(L':');
    // Lines without a colon or without a name are skipped, which also covers empty lines. Only the
    // first colon separates, so a value may contain colons itself.
    if (colon == std::wstring::npos || colon == 0) continue;
    std::wstring value = line.substr(colon + 1);
    // Leading spaces and tabs are removed. In a value of nothing else the search finds no
    // position, and the whole value is erased; trailing blanks are kept.
    value.erase(0, value.find_first_not_of(L" \t") == std::wstring::npos ? value.size() : value.find_first_not_of(L" \t"));
    list.push_back(Json::array({to_utf8(line.substr(0, colon)), to_utf8(value)}));
  }
  return list;
}

// One table serves both directions of the conversion, so a context added here is known to
// context_name and context_from_name alike.
constexpr std::pair<COREWEBVIEW2_WEB_RESOURCE_CONTEXT, const char*> kContexts[] = {
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, "all"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT, "document"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_STYLESHEET, "stylesheet"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_IMAGE, "image"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MEDIA, "media"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FONT, "font"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SCRIPT, "script"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_XML_HTTP_REQUEST, "xml_http_request"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH, "fetch"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_TEXT_TRACK, "text_track"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_EVENT_SOURCE, "event_source"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_WEBSOCKET, "websocket"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_MANIFEST, "manifest"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_SIGNED_EXCHANGE, "signed_exchange"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_PING, "ping"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_CSP_VIOLATION_REPORT, "csp_violation_report"},
    {COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER, "other"},
};

}  // namespace

std::string context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  for (const auto& [value, name] : kContexts)
    if (value == context) return name;
  // A value outside the table gives an empty name, whereas the reverse lookup falls back to
  // "other".
  return {};
}

COREWEBVIEW2_WEB_RESOURCE_CONTEXT context_from_name(const std::string& name) {
  for (const auto& [value, known] : kContexts)
    if (name == known) return value;
  return COREWEBVIEW2_WEB_RESOURCE_CONTEXT_OTHER;
}

// The responses that currently exist, as plain pointers that own nothing. The constructor adds an
// entry and the destructor must remove it, or ResponseObject::ours could return a destroyed
// object. There is no lock, since these objects are used on the UI thread only.
std::vector<ResponseObject*>& responses_alive() {
  static std::vector<ResponseObject*> alive;
  return alive;
}

ResponseObject::ResponseObject(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers)
    : m_content(std::move(content)), m_status(status), m_reason(std::move(reason)), m_headers(std::move(headers)) {
  responses_alive().push_back(this);
}

ResponseObject::~ResponseObject() { std::erase(responses_alive(), this); }

// Recognises a response by comparing interface pointers, without calling into the object, so one
// of another implementation is simply not found. Null matches no entry either.
ResponseObject* ResponseObject::ours(ICoreWebView2WebResourceResponse* response) {
  for (ResponseObject* each : responses_alive())
    if (static_cast<ICoreWebView2WebResourceResponse*>(each) == response) return each;
  return nullptr;
}

HRESULT ResponseObject::put_Content(IStream* content) {
  m_content = ComPtr<IStream>::retain(content);
  return S_OK;
}

HRESULT ResponseObject::get_StatusCode(int* status) { return detail::answer(status, m_status); }

HRESULT ResponseObject::put_StatusCode(int status) {
  m_status = status;
  return S_OK;
}

HRESULT ResponseObject::get_ReasonPhrase(LPWSTR* reason) { return copy_to_task_memory(m_reason, reason); }

HRESULT ResponseObject::put_ReasonPhrase(LPCWSTR reason) {
  m_reason = detail::text_of(reason);
  return S_OK;
}

// Takes the values as they are at the time of the call, so changes made through the put methods
// count until the exchange is finished. The body goes as base64 because a JSON string cannot carry
// arbitrary bytes.
Json ResponseObject::to_wire() const {
  // The body is read from the stream's start, whatever the shell did with its position.
  return Json{{"status", m_status},
              {"reason", to_utf8(m_reason)},
              {"headers", header_lines(m_headers)},
              {"body", base64_encode(detail::read_to_end(m_content.get()))}};
}

void Exchange::finish() {
  if (finished) return;
  // Marked before anything is sent, so the driver gets at most one answer for each request. When
  // the view has closed, the exchange still counts as finished but no message goes out.
  finished = true;
  if (view->closed) return;
  // Only the runtime's own responses can be sent on (a response is made with the environment).
  ResponseObject* ours = ResponseObject::ours(response.get());
  if (ours) {
    Json message = ours->to_wire();
    // The routing fields join the response's own in one object; the request id tells the driver
    // which of the view's requests is being answered.
    message["op"] = "respond";
    message["view"] = view->id;
    message["request"] = request_id;
    view->link.send(std::move(message));
  } else {
    // No response: the request goes on to the network as it is.
    view->link.send(Json{{"op", "continue"}, {"view", view->id}, {"request", request_id}});
  }
  // Released only after the message is built, because the plain pointer used above relies on this
  // reference to keep the object alive.
  response.reset();
}

namespace {

// Faults the runtime has been seen to make with a POST (a null content stream after a
// preflight, headers of the network stack missing), played when ORLITH_TEST_RUNTIME_DROP names
// them: "body", "origin", or both with a comma.
bool drops(std::string_view part, const std::string& method) {
  // The variable is searched for the part's name as a substring, so "body,origin" turns on both
  // faults and "body" only the first. Without the variable, or for a method other than exactly
  // "POST", nothing is dropped.
  const char* named = std::getenv("ORLITH_TEST_RUNTIME_DROP");
  return named && method == "POST" && std::string_view(named).find(part) != std::string_view::npos;
}

}  // namespace

ComPtr<ICoreWebView2WebResourceRequest> make_request(const Json& event) {
  const std::string method = event.value("method", "GET");
  Headers headers;
  // Entries that are not a pair of strings are passed over; the rest keep their order and any
  // repeated names.
  for (const auto& pair : event.value("headers", Json::array()))
    if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
      headers.emplace_back(to_wide(pair[0].get<std::string>()), to_wide(pair[1].get<std::string>()));
  // Has to happen before the list is moved into the request, where it becomes const.
  if (drops("origin", method)) std::erase_if(headers, [](const auto& header) { return same_name(header.first, L"Origin"); });
  ComPtr<IStream> content;
  // The stream stays null when the body is absent, is not a string, is dropped on purpose or
  // cannot be decoded, and get_Content then hands out no stream.
  if (event.contains("body") && event["body"].is_string() && !drops("body", method)) {
    if (auto bytes = base64_decode(event["body"].get<std::string>())) content = detail::make_memory_stream(*bytes);
  }
  return make_as<ICoreWebView2WebResourceRequest, RequestObject>(to_wide(method), to_wide(event.value("url", "")),
                             std::move(headers), std::move(content));
}

ComPtr<ICoreWebView2WebResourceRequestedEventArgs> make_request_args(std::shared_ptr<Exchange> exchange,
                                                                     ComPtr<ICoreWebView2WebResourceRequest> request,
                                                                     COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  // RequestArgs lives in the unnamed namespace, so code elsewhere creates the arguments through
  // this function and sees only the interface.
  return make_as<ICoreWebView2WebResourceRequestedEventArgs, RequestArgs>(std::move(exchange), std::move(request), context);
}

}  // namespace orlith::win32::testing::chromium
