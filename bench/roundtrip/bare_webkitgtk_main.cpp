// A standalone WebKitGTK program that does nothing but the bare exchanges of
// bare_exchanges.hpp: one window, one web view, the custom scheme "bare" and a posted-message
// channel "ipc" answered by evaluating scripts. No code of the shell is in it, so its figures
// are an outside reference for what the engine alone costs a plain program, beside the shell's
// bare twins.
//
//   bare-webkitgtk-roundtrip URL [CERTIFICATE.pem HOST]
//
// The certificate, when given, is trusted for HOST (the stand-in site's self-signed one).
#include <gtk/gtk.h>
#include <malloc.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bare_exchanges.hpp"

namespace {

// The page's `ipc` object, as the shell's pages have it: a frozen object whose one member hands
// a string to the engine's message channel.
constexpr const char* kIpcObjectScript = R"js((function () {
  const handler = window.webkit.messageHandlers.ipc;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage(text) { post(text); } }),
    writable: false, enumerable: false, configurable: false
  });
})();)js";

struct Program {
  WebKitWebView* view = nullptr;
  bare::BareExchanges exchanges;
};

// The request body. The engine hands it over from memory, so reading does not wait on anything.
std::string read_body(GInputStream* stream) {
  std::string body;
  if (!stream) return body;
  char chunk[65536];
  while (true) {
    gsize read = 0;
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &read, nullptr, nullptr)) break;
    body.append(chunk, read);
    if (read < sizeof chunk) break;
  }
  return body;
}

void evaluate(WebKitWebView* view, const std::vector<std::string>& scripts) {
  for (const std::string& script : scripts)
    webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void respond(WebKitURISchemeRequest* request, bare::HttpAnswer answer) {
  // The answer's string goes to the engine as it is, without a copy.
  auto* body = new std::string(std::move(answer.body));
  const gsize length = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), length, [](gpointer kept) { delete static_cast<std::string*>(kept); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (name == "Content-Type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void on_bare_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* program = static_cast<Program*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string body = read_body(stream);
  if (stream) g_object_unref(stream);
  auto exchange = program->exchanges.on_request(method ? method : "GET",
                                                webkit_uri_scheme_request_get_uri(request), std::move(body));
  evaluate(program->view, exchange.scripts);
  respond(request, std::move(exchange.answer));
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* program = static_cast<Program*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  if (auto scripts = program->exchanges.on_message(text ? std::string_view(text) : std::string_view()))
    evaluate(program->view, *scripts);
  g_free(text);
}

bool trust_certificate(WebKitWebContext* context, const char* path, const char* host) {
  GError* error = nullptr;
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(path, &error);
  if (!certificate) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, error ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, host);
  g_object_unref(certificate);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s URL [CERTIFICATE.pem HOST]\n", argv[0]);
    return 2;
  }
  const std::string url = argv[1];
  // Every 1 MiB exchange allocates buffers of a MiB or two. With glibc's adaptive thresholds
  // they come from fresh pages or from pages used before, depending on what the process happened
  // to free earlier; on a virtual machine the page faults of fresh pages doubled this program's
  // own time per exchange. Fixed thresholds keep the reference steady: freed memory is reused.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  Program program;
  WebKitWebContext* context = webkit_web_context_get_default();
  if (argc == 4 && !trust_certificate(context, argv[2], argv[3])) return 1;
  webkit_web_context_register_uri_scheme(context, "bare", on_bare_request, &program, nullptr);
  // An https page may reach a custom scheme only when it is secure and allows CORS.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(kIpcObjectScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(on_message), &program);
  webkit_user_content_manager_register_script_message_handler(manager, "ipc");

  program.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, nullptr));
  g_object_unref(manager);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK round trips");
  // The shell's main window size, so both draw the same area.
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(program.view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(program.view, url.c_str());
  gtk_main();
  return 0;
}
