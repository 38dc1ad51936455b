#include "platform/gtk/wkg_web_engine.hpp"

#include <string_view>

#include "platform/gtk/gtk_native_window.hpp"
#include "platform/page_ipc_object.hpp"
#include "platform/gtk/wkg_downloads.hpp"
#include "platform/gtk/wkg_webview.hpp"

namespace orlith::gtk {
namespace {

// The engine's message handler for the shell, as the `ipc` object posts through it.
constexpr std::string_view kTakeMessageHandler =
    "(() => { const handler = window.webkit.messageHandlers.ipc; return handler.postMessage.bind(handler); })()";

// Adds a slash only where one is missing: "/data" and "/data/" both give "/data/cache" for
// "cache". An empty folder gives "/cache".
std::string join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  return path + std::string(name);
}

// The source is copied because WebKit needs NUL-terminated text. Injection at document start puts
// the script ahead of the page's own scripts. The manager keeps its own reference, so the local
// one is released.
void add_script(WebKitUserContentManager* manager, std::string_view source, bool main_frame_only) {
  const std::string text(source);
  WebKitUserScript* script = webkit_user_script_new(
      text.c_str(),
      main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

WebKitSettings* engine_settings(const WebViewAttributes& attributes) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, attributes.settings.dev_tools);
  webkit_settings_set_enable_javascript(settings, attributes.settings.scripts_enabled);
  // A page opens a new window from the user's click, as in a browser, never by a script on its
  // own; and it reads no local files behind the page's back.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  // The camera and the microphone are there for a page to ask for; the user answers each site.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (attributes.user_agent) webkit_settings_set_user_agent(settings, attributes.user_agent->c_str());
  return settings;
}

}  // namespace

WkgWebEngine::WkgWebEngine(std::optional<TrustedCertificate> trusted) : m_trusted(std::move(trusted)) {}

WkgWebEngine::~WkgWebEngine() = default;

std::optional<std::string> WkgWebEngine::runtime_version() const {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
         "." + std::to_string(webkit_get_micro_version());
}

Result<WkgWebEngine::Profile*> WkgWebEngine::profile_for(const std::string& data_directory) {
  if (auto it = m_profiles.find(data_directory); it != m_profiles.end()) return &it->second;

  const std::string cache = join(data_directory, "cache");
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", data_directory.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The web content runs in WebKit's sandbox (namespaces of its own, no access to the user's
  // files but what the page is given), which must be set before the context starts a process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  follow_downloads(context);
  // Cookies are kept only in memory unless the engine is told where to store them.
  const std::string cookies = join(data_directory, "cookies.sqlite");
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                               cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(data);

  if (m_trusted) {
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(m_trusted->pem.c_str(), -1, &error);
    if (!certificate) {
      std::string reason = error ? error->message : "unreadable certificate";
      g_clear_error(&error);
      g_object_unref(context);
      return fail("the stand-in certificate cannot be read: " + reason);
    }
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, m_trusted->host.c_str());
    g_object_unref(certificate);
  }

  auto [it, inserted] = m_profiles.emplace(data_directory, Profile{});
  it->second.context = GObjectRef<WebKitWebContext>::adopt(context);
  return &it->second;
}

void WkgWebEngine::register_schemes(Profile& profile, const std::vector<std::string>& schemes) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(profile.context.get());
  for (const std::string& scheme : schemes) {
    // A scheme is registered once per context, though each new view on the profile passes its list
    // again. If the first view brings "a" and the second "a" and "b", the second call registers
    // just "b".
    if (!profile.schemes.insert(scheme).second) continue;
    webkit_web_context_register_uri_scheme(profile.context.get(), scheme.c_str(), on_scheme_request,
                                           this, nullptr);
    // Pages on https may only reach a secure scheme, and only with CORS.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
}

Result<std::unique_ptr<WebView>> WkgWebEngine::create_webview(NativeWindow& window,
                                                              const WebViewAttributes& attributes,
                                                              WebViewEventSink& sink) {
  auto& native = static_cast<GtkNativeWindow&>(window);
  if (!native.gtk_window()) return fail("the window is gone");
  auto profile = profile_for(attributes.data_directory);
  if (!profile) return std::unexpected(profile.error());
  register_schemes(**profile, attributes.schemes);
  (*profile)->unknown_view_answer = attributes.unknown_view_answer;

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  add_script(manager, page_ipc_object_script(kTakeMessageHandler), false);
  for (const PageScript& script : attributes.scripts)
    add_script(manager, script.source, script.main_frame_only);
  WebKitSettings* settings = engine_settings(attributes);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            (*profile)->context.get(), "user-content-manager",
                                            manager, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(manager);

  auto webview = std::make_unique<WkgWebView>(view, native, sink, attributes.drag_drop);
  // Connected before the handler is registered, so no early message is lost.
  webkit_user_content_manager_register_script_message_handler(
      webkit_web_view_get_user_content_manager(view), "ipc");
  m_views.emplace(view, webview.get());
  g_signal_connect(view, "destroy", G_CALLBACK(on_view_destroyed), this);
  return std::unique_ptr<WebView>(std::move(webview));
}

void WkgWebEngine::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<WkgWebEngine*>(data);
  auto it = self->m_views.find(webkit_uri_scheme_request_get_web_view(request));
  if (it == self->m_views.end()) {
    // A window a page opened, or a view on its way out: none of the shell's.
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    for (auto& [folder, profile] : self->m_profiles)
      if (view && profile.context.get() == webkit_web_view_get_context(view) && profile.unknown_view_answer)
        return WkgSchemeResponder(request, {}).respond(*profile.unknown_view_answer);
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such web view");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  it->second->handle_scheme_request(request);
}

void WkgWebEngine::on_view_destroyed(GtkWidget* widget, gpointer data) {
  static_cast<WkgWebEngine*>(data)->m_views.erase(WEBKIT_WEB_VIEW(widget));
}

}  // namespace orlith::gtk
