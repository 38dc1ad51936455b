#pragma once
// WebKitGTK as the shell's web engine. One web context per profile folder, with the shell's
// schemes registered on it; web views are created in GTK windows.
#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/web_engine.hpp"

namespace orlith::gtk {

class WkgWebView;

// A certificate the engine accepts for one host although no authority vouches for it: the
// local stand-in of the platform's site. Product builds have none.
struct TrustedCertificate {
  std::string host;
  std::string pem;
};

class WkgWebEngine final : public WebEngine {
 public:
  explicit WkgWebEngine(std::optional<TrustedCertificate> trusted = std::nullopt);
  ~WkgWebEngine() override;

  std::optional<std::string> runtime_version() const override;
  Result<std::unique_ptr<WebView>> create_webview(NativeWindow& window,
                                                  const WebViewAttributes& attributes,
                                                  WebViewEventSink& sink) override;

 private:
  struct Profile {
    GObjectRef<WebKitWebContext> context;
    std::set<std::string> schemes;
    // For requests from the profile's web views that are none of the shell's.
    std::optional<HttpResponse> unknown_view_answer;
  };
  Result<Profile*> profile_for(const std::string& data_directory);
  void register_schemes(Profile& profile, const std::vector<std::string>& schemes);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static void on_view_destroyed(GtkWidget* widget, gpointer self);

  std::optional<TrustedCertificate> m_trusted;
  std::map<std::string, Profile> m_profiles;
  std::map<WebKitWebView*, WkgWebView*> m_views;
};

}  // namespace orlith::gtk
