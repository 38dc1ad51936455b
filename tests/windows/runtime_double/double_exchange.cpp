// A page's request to one of the shell's schemes, as the runtime hands it to the shell: the
// request, its headers, the arguments through which the shell answers (at once, or later
// through a deferral) and the response the shell makes for it.
#include <algorithm>
#include <vector>

#include "double_objects.hpp"
#include "double_stream.hpp"

namespace orlith::win32::testing::detail {
namespace {

// The double's responses alive, so an answer can be told apart from one the shell made itself
// (the headers as the shell wrote them are only known for the double's own).
std::vector<ResponseObject*>& responses_alive() {
  static std::vector<ResponseObject*> responses;
  return responses;
}

// What the runtime would send the page for `response`: its fields, and its content read from
// the start to the end.
DoubleResponse read_response(ICoreWebView2WebResourceResponse* response) {
  DoubleResponse answer;
  int status = 0;
  if (SUCCEEDED(response->get_StatusCode(&status))) answer.status = status;
  LPWSTR reason = nullptr;
  if (SUCCEEDED(response->get_ReasonPhrase(&reason))) answer.reason = take_task_memory_text(reason);
  if (ResponseObject* ours = ResponseObject::ours(response)) answer.headers = ours->headers();
  IStream* content = nullptr;
  if (SUCCEEDED(response->get_Content(&content))) {
    const auto stream = ComPtr<IStream>::adopt(content);
    answer.body = read_to_end(stream.get());
  }
  return answer;
}

}  // namespace

ResponseObject::ResponseObject(ComPtr<IStream> content, int status, std::wstring reason, std::wstring headers)
    : m_content(std::move(content)), m_status(status), m_reason(std::move(reason)), m_headers(std::move(headers)) {
  responses_alive().push_back(this);
}

ResponseObject::~ResponseObject() { std::erase(responses_alive(), this); }

ResponseObject* ResponseObject::ours(ICoreWebView2WebResourceResponse* response) {
  for (ResponseObject* each : responses_alive()) {
    if (static_cast<ICoreWebView2WebResourceResponse*>(each) == response) return each;
  }
  return nullptr;
}

HRESULT ResponseObject::get_StatusCode(int* status) {
  if (!status) return E_POINTER;
  *status = m_status;
  return S_OK;
}

HRESULT HeaderIteratorObject::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
  if (!clear_outs(name, value)) return E_POINTER;
  if (m_index >= m_headers->size()) return HRESULT_FROM_WIN32(ERROR_NO_MORE_ITEMS);
  const auto& [header_name, header_value] = (*m_headers)[m_index];
  if (const HRESULT result = copy_to_task_memory(header_name, name); FAILED(result)) return result;
  if (const HRESULT result = copy_to_task_memory(header_value, value); FAILED(result)) {
    CoTaskMemFree(*name);
    *name = nullptr;
    return result;
  }
  return S_OK;
}

HRESULT HeaderIteratorObject::get_HasCurrentHeader(BOOL* has_current) {
  if (!has_current) return E_POINTER;
  *has_current = m_index < m_headers->size() ? TRUE : FALSE;
  return S_OK;
}

HRESULT HeaderIteratorObject::MoveNext(BOOL* has_next) {
  if (!has_next) return E_POINTER;
  if (m_index < m_headers->size()) ++m_index;
  *has_next = m_index < m_headers->size() ? TRUE : FALSE;
  return S_OK;
}

RequestObject::RequestObject(std::wstring method, std::wstring uri, const DoubleHeaders& headers,
                             ComPtr<IStream> content)
    : m_method(std::move(method)),
      m_uri(std::move(uri)),
      m_headers(std::make_shared<const DoubleHeaders>(headers)),
      m_content(std::move(content)) {}

HRESULT DeferralObject::Complete() {
  if (m_completed) return invalid_state();
  m_completed = true;
  // The exchange is answered when the last deferral taken for it completes.
  if (--m_progress->open_deferrals == 0) m_progress->exchange.completed = true;
  return S_OK;
}

HRESULT ResourceRequestedArgs::put_Response(ICoreWebView2WebResourceResponse* response) {
  DoubleExchange& exchange = m_progress->exchange;
  ++exchange.responses_put;
  if (!response) return E_INVALIDARG;
  // Once answered (or given up, the event over without an answer), the request is gone.
  if (exchange.completed) return invalid_state();
  exchange.response = read_response(response);
  m_response = ComPtr<ICoreWebView2WebResourceResponse>::retain(response);
  if (m_progress->open_deferrals == 0) exchange.completed = true;
  return S_OK;
}

HRESULT ResourceRequestedArgs::GetDeferral(ICoreWebView2Deferral** deferral) {
  if (!deferral) return E_POINTER;
  *deferral = nullptr;
  if (m_progress->exchange.completed) return invalid_state();
  m_progress->exchange.deferred = true;
  ++m_progress->open_deferrals;
  return make<DeferralObject>(m_view, m_progress).copy_to(deferral);
}

HRESULT ResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
  if (!context) return E_POINTER;
  // The page's requests to the shell's schemes are its fetch calls.
  *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
  return S_OK;
}

}  // namespace orlith::win32::testing::detail
