/*
 * Starts GTK and assembles the backend. create() names the program, opens the display and only
 * then builds Parts, which holds the loop, menus, windows, web engine and OS services together
 * with the Platform made from them. platform() returns a reference into Parts, so it is valid only
 * as long as the GtkPlatform lives.
 */
#include "platform/gtk/gtk_platform.hpp"

#include <gtk/gtk.h>

#include "platform/gtk/gtk_event_loop.hpp"
#include "platform/gtk/gtk_menus.hpp"
#include "platform/gtk/gtk_native_window.hpp"
#include "platform/gtk/gtk_window_system.hpp"
#include "platform/gtk/linux_os.hpp"
#include "platform/gtk/wkg_web_engine.hpp"
#include "platform/posix/posix_system.hpp"

namespace orlith::gtk {

// The window callback captures this, so a Parts must stay at one address; it is built on the heap
// and only its unique_ptr moves.
struct GtkPlatform::Parts {
  explicit Parts(std::optional<TrustedCertificate> trusted)
      : windows([this](GtkNativeWindow& window) { menus.add_window(window); }),
        engine(std::move(trusted)),
        platform{loop, windows, engine, os, GtkPlatform::traits(), menus} {}

  // Members are built in this order and destroyed in reverse: menus exists before the windows that
  // report to it, and platform comes last because it is made from the others.
  GtkEventLoop loop;
  GtkMenus menus;
  GtkWindowSystem windows;
  WkgWebEngine engine;
  LinuxOs os;
  Platform platform;
};

GtkPlatformOptions GtkPlatformOptions::for_site(std::string_view app_host,
                                                std::optional<std::string_view> extra_certificate) {
  GtkPlatformOptions options;
  if (extra_certificate) {
    options.trusted_certificate_pem = std::string(*extra_certificate);
    // Cuts the port off: "localhost:8443" gives "localhost". Without a colon, find returns npos
    // and the whole host is kept.
    options.trusted_certificate_host = std::string(app_host.substr(0, app_host.find(':')));
  }
  return options;
}

Result<std::unique_ptr<GtkPlatform>> GtkPlatform::create(GtkPlatformOptions options) {
  posix::keep_freed_memory_for_reuse();
  // GDK reads the program name when it opens the display (the Wayland application id) and when
  // it maps each window (WM_CLASS), so it is set first.
  if (!options.desktop_id.empty()) g_set_prgname(options.desktop_id.c_str());
  // Unlike gtk_init, which ends the process without a display, this returns false and lets the
  // caller report the error.
  if (!gtk_init_check(nullptr, nullptr))
    return fail("cannot open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
  // The class part of WM_CLASS would otherwise be the name with its first letter capitalised.
  if (!options.desktop_id.empty()) gdk_set_program_class(options.desktop_id.c_str());
  std::optional<TrustedCertificate> trusted;
  if (options.trusted_certificate_pem)
    trusted = TrustedCertificate{options.trusted_certificate_host, *options.trusted_certificate_pem};
  return std::unique_ptr<GtkPlatform>(new GtkPlatform(std::make_unique<Parts>(std::move(trusted))));
}

GtkPlatform::GtkPlatform(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

// Defined here because the unique_ptr can delete Parts only where that type is complete.
GtkPlatform::~GtkPlatform() = default;

Platform& GtkPlatform::platform() { return m_parts->platform; }

PlatformTraits GtkPlatform::traits() {
  return PlatformTraits{.os_name = "linux",
                        .scheme_as_localhost_subdomain = false,
                        .path_style = PathStyle::Posix,
                        .data_base_variable = "XDG_DATA_HOME",
                        .runtime_may_be_missing = false};
}

}  // namespace orlith::gtk
