#pragma once
// The Windows backend: Win32 windows and menus, the system's monitors, theme, known folders and
// random source, and the web engine. Includes no Windows header, so the entry point stays
// plain C++.
//
// Implements: the message loop as the UI thread (post from any thread through a message-only
// window, timed tasks, menu shortcuts translated in the loop); native windows of the class
// "Shell Window" with title, the default window icon, inner size in logical pixels scaled by
// the monitor's DPI, centring in the primary monitor's work area, size limits, focus, state
// queries and maximise; their events (close request decided by the shell, move, resize, focus,
// maximise, DPI change with the system's suggested rectangle, light/dark and high-contrast
// changes, destruction); monitors, work areas, effective DPI and the cursor in physical pixels;
// the known folders; task dialogs; menu bars, the application menu, context menus, check and
// icon items, standard items and accelerators; the WebView2 runtime found through the loader
// beside the executable (none: the missing-runtime dialog, then start-up ends), with one
// environment per profile folder and web views filling their windows: settings, page scripts,
// the shell's schemes, posted messages, script evaluation, navigation and load reports, menu
// shortcuts and editing items inside the page, file drops, a dead renderer reloaded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "platform/platform.hpp"

namespace orlith::win32 {

struct Win32PlatformOptions {
  // Appended to every web engine environment's browser arguments.
  std::string extra_browser_arguments;

  // A site whose certificate no authority vouches for (the local stand-in's) is trusted by its
  // public key, `spki` (base64 SHA-256), and by nothing else; without one, nothing extra.
  static Win32PlatformOptions for_site(std::optional<std::string_view> spki);
};

class Win32Platform {
 public:
  // Call on the main thread, once; it becomes the UI thread.
  static Result<std::unique_ptr<Win32Platform>> create(Win32PlatformOptions options = {});
  ~Win32Platform();

  Platform& platform();
  // Windows' traits: the OS name "windows", schemes at http://S.localhost/, Windows paths,
  // the per-user data base in LOCALAPPDATA.
  static PlatformTraits traits();

 private:
  struct Parts;
  explicit Win32Platform(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> m_parts;
};

}  // namespace orlith::win32
