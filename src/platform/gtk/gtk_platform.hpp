#pragma once
// The Linux desktop backend: a GTK 3 window with a WebKitGTK web view, GTK menus and the real
// OS. Includes no GTK header, so entry points stay plain C++.
//
// Implements: the GLib main loop as the UI thread (post from any thread); native windows with
// title, icon, logical size scaled by the monitor, centring in the work area, minimum and
// maximum size, state queries and maximise; monitors, work areas, scale factors, the pointer
// and the light/dark preference from GDK; one web view per window with its scripts in the top
// frame at document start, the shell's schemes (secure, CORS), posted messages, script
// evaluation, navigation and load reports, file drops; a persistent profile (cookies and
// storage) per data folder; menu bars, context menus, check and icon items and accelerators.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/platform.hpp"

namespace orlith::gtk {

struct GtkPlatformOptions {
  // The stand-in site's certificate and the one host it is accepted for; none in the product.
  std::optional<std::string> trusted_certificate_pem;
  std::string trusted_certificate_host;
  // The name the desktop knows the program by, whatever its file is called: the WM_CLASS of its
  // windows on X11 and their application id on Wayland. The installed desktop entry is
  // `<desktop_id>.desktop`, so launchers and task bars pair the windows with its name and icon.
  // Empty leaves GTK's default, the executable's file name.
  std::string desktop_id;

  // The options for a build's site: its extra certificate, if it has one, is accepted for the
  // application host's name whatever the port.
  static GtkPlatformOptions for_site(std::string_view app_host,
                                     std::optional<std::string_view> extra_certificate);
};

class GtkPlatform {
 public:
  // Opens the display; fails when there is none. Call on the main thread, once.
  static Result<std::unique_ptr<GtkPlatform>> create(GtkPlatformOptions options);
  ~GtkPlatform();

  Platform& platform();
  // Linux's traits: the OS name "linux", schemes at S://localhost/, POSIX paths, XDG folders.
  static PlatformTraits traits();

 private:
  struct Parts;
  explicit GtkPlatform(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> m_parts;
};

}  // namespace orlith::gtk
