#include "platform/win32/win32_platform.hpp"

#include "platform/win32/win32_event_loop.hpp"
#include "platform/win32/win32_menus.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_web_engine.hpp"
#include "platform/win32/win32_window_system.hpp"

namespace orlith::win32 {

namespace {

// The loader beside the executable; a missing one is the same as a missing runtime.
std::optional<WebView2Loader> loader_beside(const OsServices& os) {
  auto loader = WebView2Loader::load_from(os.executable_dir());
  if (!loader) return std::nullopt;
  return *loader;
}

}  // namespace

Win32PlatformOptions Win32PlatformOptions::for_site(std::optional<std::string_view> spki) {
  Win32PlatformOptions options;
  if (spki) options.extra_browser_arguments = "--ignore-certificate-errors-spki-list=" + std::string(*spki);
  return options;
}

struct Win32Platform::Parts {
  explicit Parts(const Win32PlatformOptions& options)
      : menus(loop),
        windows(loop, [this](Win32NativeWindow& window) { menus.add_window(window); }),
        engine(loop, loader_beside(os), options.extra_browser_arguments),
        platform{loop, windows, engine, os, Win32Platform::traits(), menus} {
    // A page's key presses reach the menu bar's shortcuts through the web view, and the menus'
    // editing items reach the page's document.
    engine.set_key_handler([this](const MSG& message) { return menus.shortcut_command(message); });
    menus.set_editing_handler(
        [this](HWND window, std::string_view action) { return engine.run_editing_action(window, action); });
  }

  // Members are built in this order and destroyed in reverse, whatever order the initializer list
  // has. The loop must come before the menus, windows and engine that are given it, and `os`
  // before the engine, whose loader is searched for in the executable's directory.
  Win32Os os;
  Win32EventLoop loop;
  Win32Menus menus;
  Win32WindowSystem windows;
  Win32WebEngine engine;
  Platform platform;
};

Result<std::unique_ptr<Win32Platform>> Win32Platform::create(Win32PlatformOptions options) {
  auto parts = std::make_unique<Parts>(options);
  if (!parts->loop.ready()) return fail("the UI thread's message window could not be created");
  return std::unique_ptr<Win32Platform>(new Win32Platform(std::move(parts)));
}

Win32Platform::Win32Platform(std::unique_ptr<Parts> parts) : m_parts(std::move(parts)) {}

// Defaulted here, where Parts is a complete type, as the unique_ptr must be able to delete it.
Win32Platform::~Win32Platform() = default;

Platform& Win32Platform::platform() { return m_parts->platform; }

PlatformTraits Win32Platform::traits() {
  return PlatformTraits{.os_name = "windows",
                        .scheme_as_localhost_subdomain = true,
                        .path_style = PathStyle::Windows,
                        .data_base_variable = "LOCALAPPDATA",
                        .runtime_may_be_missing = true};
}

}  // namespace orlith::win32
