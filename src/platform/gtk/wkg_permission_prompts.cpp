#include "platform/gtk/wkg_permission_prompts.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>

#include "base/url.hpp"
#include "platform/gtk/gobject_ref.hpp"

namespace orlith::gtk {
namespace {

// What a site may be asked about, each with the words of its question.
enum class Permission { Notifications, Location, Camera, Microphone, CameraAndMicrophone, Clipboard };

std::optional<Permission> permission_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return Permission::Notifications;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return Permission::Location;
  // The engine asks only for a read the user's gesture started, of what another program copied.
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return Permission::Clipboard;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    if (video && audio) return Permission::CameraAndMicrophone;
    if (video) return Permission::Camera;
    if (audio) return Permission::Microphone;
  }
  return std::nullopt;
}

const char* question(Permission permission) {
  switch (permission) {
    case Permission::Notifications: return " wants to show notifications.";
    case Permission::Location: return " wants to know your location.";
    case Permission::Camera: return " wants to use your camera.";
    case Permission::Microphone: return " wants to use your microphone.";
    case Permission::CameraAndMicrophone: return " wants to use your camera and microphone.";
    case Permission::Clipboard: return " wants to see what you copied.";
  }
  return "";
}

// The answers given in this run, by site (its origin) and permission.
std::map<std::pair<std::string, Permission>, bool>& answers() {
  static std::map<std::pair<std::string, Permission>, bool> given;
  return given;
}

void answer(WebKitPermissionRequest* request, bool allowed) {
  if (allowed) webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
}

}  // namespace

bool ask_for_permission(PageNotices& notices, WebKitWebView* view, WebKitPermissionRequest* request) {
  const auto permission = permission_of(request);
  if (!permission) return false;
  const char* uri = webkit_web_view_get_uri(view);
  auto url = Url::parse(uri ? uri : "");
  // A page with no origin of its own has nobody to give an answer to.
  if (!url || url->origin() == "null") {
    webkit_permission_request_deny(request);
    return true;
  }
  const auto key = std::make_pair(url->origin(), *permission);
  if (auto known = answers().find(key); known != answers().end()) {
    answer(request, known->second);
    return true;
  }

  // The request waits for the answer; a notice closed without one refuses, once.
  auto held = std::make_shared<GObjectRef<WebKitPermissionRequest>>(GObjectRef<WebKitPermissionRequest>::retain(request));
  auto decide = [held, key](bool allowed) {
    if (!*held) return;
    answers()[key] = allowed;
    answer(held->get(), allowed);
    held->reset();
  };
  auto notice = notices.show(url->origin() + question(*permission), GTK_MESSAGE_QUESTION,
                             {NoticeAction{"Allow", [decide] { decide(true); }},
                              NoticeAction{"Block", [decide] { decide(false); }}});
  notice->on_dismissed([held] {
    if (!*held) return;
    webkit_permission_request_deny(held->get());
    held->reset();
  });
  return true;
}

}  // namespace orlith::gtk
