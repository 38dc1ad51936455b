#pragma once
// One request on a custom scheme of the web view: read into the shell's HttpRequest, and
// completed through a SchemeResponder, later if need be, on the UI thread.
#include <webkit2/webkit2.h>

#include <memory>
#include <vector>

#include "platform/gtk/gobject_ref.hpp"
#include "platform/web_engine.hpp"

namespace orlith::gtk {

HttpRequest read_scheme_request(WebKitURISchemeRequest* request);

// Requests the shell chooses not to answer stay open here (the page's call just never
// completes) until the web view that sent them goes away.
class UnansweredRequests {
 public:
  void keep(GObjectRef<WebKitURISchemeRequest> request) { m_requests.push_back(std::move(request)); }

 private:
  std::vector<GObjectRef<WebKitURISchemeRequest>> m_requests;
};

class WkgSchemeResponder final : public SchemeResponder {
 public:
  WkgSchemeResponder(WebKitURISchemeRequest* request, std::weak_ptr<UnansweredRequests> unanswered);
  ~WkgSchemeResponder() override;
  void respond(HttpResponse response) override;
  void drop() override;

 private:
  GObjectRef<WebKitURISchemeRequest> m_request;
  std::weak_ptr<UnansweredRequests> m_unanswered;
};

}  // namespace orlith::gtk
