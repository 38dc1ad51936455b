#pragma once
// A site's request for a permission (notifications, the location, the camera, the
// microphone, reading what another program copied), asked of the user in a notice above the
// page, as a browser asks. The answer is
// kept for the rest of the run, for that site and that permission; the page is never asked
// twice for what the user answered once.
#include <webkit2/webkit2.h>

#include "platform/gtk/gtk_page_notices.hpp"

namespace orlith::gtk {

// Answers or asks about `request` from `view`'s page; true when the shell took it up (the
// engine's own answer, a refusal, applies otherwise).
bool ask_for_permission(PageNotices& notices, WebKitWebView* view, WebKitPermissionRequest* request);

}  // namespace orlith::gtk
