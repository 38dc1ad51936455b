#include "platform/gtk/wkg_scheme_exchange.hpp"

#include <libsoup/soup.h>

#include <string>

namespace orlith::gtk {
namespace {

std::string read_body(GInputStream* stream) {
  if (!stream) return {};
  // WebKit hands the body over from memory, so reading it here does not wait on anything. The
  // stream does not tell its length: a body that fits the first chunk is copied once, a longer
  // one is read on straight into the string, which doubles as it fills.
  char chunk[16384];
  gsize read = 0;
  if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &read, nullptr, nullptr)) return {};
  std::string body(chunk, read);
  if (read < sizeof chunk) return body;
  std::size_t filled = body.size();
  while (true) {
    body.resize(body.size() * 2);
    if (!g_input_stream_read_all(stream, body.data() + filled, body.size() - filled, &read, nullptr, nullptr))
      break;
    filled += read;
    if (filled < body.size()) break;
  }
  body.resize(filled);
  return body;
}

}  // namespace

HttpRequest read_scheme_request(WebKitURISchemeRequest* request) {
  HttpRequest out;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  out.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer list) {
          static_cast<HeaderList*>(list)->emplace_back(name, value);
        },
        &out.headers);
  }
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  out.body = read_body(body);
  if (body) g_object_unref(body);
  return out;
}

WkgSchemeResponder::WkgSchemeResponder(WebKitURISchemeRequest* request,
                                       std::weak_ptr<UnansweredRequests> unanswered)
    : m_request(GObjectRef<WebKitURISchemeRequest>::retain(request)),
      m_unanswered(std::move(unanswered)) {}

WkgSchemeResponder::~WkgSchemeResponder() {
  // The shell completes every exchange; should one slip through, the page still learns of it.
  if (!m_request) return;
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was not answered");
  webkit_uri_scheme_request_finish_error(m_request.get(), error);
  g_error_free(error);
}

void WkgSchemeResponder::respond(HttpResponse response) {
  if (!m_request) return;
  // The engine reads the answer straight from the body's own buffer: it is moved to the heap
  // and freed when the engine lets go of the bytes, on whichever thread that happens.
  auto* body = new std::string(std::move(response.body));
  const gsize length = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), length, [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);

  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The engine reads the type from its own field as well as from the header map.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers over
  webkit_uri_scheme_request_finish_with_response(m_request.get(), answer);
  g_object_unref(answer);
  m_request.reset();
}

void WkgSchemeResponder::drop() {
  if (!m_request) return;
  if (auto unanswered = m_unanswered.lock()) unanswered->keep(std::move(m_request));
  m_request.reset();
}

}  // namespace orlith::gtk
