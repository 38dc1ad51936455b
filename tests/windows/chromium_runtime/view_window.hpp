#pragma once
// The controller's area in the shell's window: a child window that paints the page's frames and
// sends the mouse and keyboard input it gets to the page.
//
// It lives on a thread of the test runtime's own, as the runtime's windows belong to its
// browser process: the page's key presses never pass through the shell's message loop (where
// the shell's own shortcut translation would see them first). A key press that may be a
// shortcut is handed to the UI thread first, which answers before the page may see it, as the
// runtime's synchronous AcceleratorKeyPressed does.
#include <WebView2.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "runtime_link.hpp"

namespace orlith::win32::testing::chromium {

class ViewWindow {
 public:
  // Asked on the UI thread while the window's thread waits: true when the shell handled the key.
  using AcceleratorHook = std::function<bool(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data)>;

  // A child of `parent` for the page `view`; null when no window could be made.
  static std::unique_ptr<ViewWindow> create(RuntimeLink& link, std::int64_t view, HWND parent, RECT bounds,
                                            double scale, AcceleratorHook accelerator);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  void place(RECT bounds, bool visible, double scale);
  void take_focus();
  HWND hwnd() const { return m_window; }

  // A frame of the page (the link's reader thread): decoded, painted, then acknowledged so the
  // next may come. False when the page has no window (yet, or any more): the caller
  // acknowledges it, or no frame would follow.
  static bool deliver_frame(const Json& event);

 private:
  ViewWindow() = default;
  HWND m_window = nullptr;
};

}  // namespace orlith::win32::testing::chromium
