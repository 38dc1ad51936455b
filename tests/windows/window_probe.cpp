// Opens one window of the backend with the main window's configured attributes, prints what
// the window system says of it as one JSON line, and keeps it on screen for the given number of
// milliseconds so the X server's view of it can be compared.
#include <cstdio>
#include <cstdlib>

#include "config/shell_config.hpp"
#include "identity/default_window_icon.hpp"
#include "platform/win32/win32_native_window.hpp"
#include "platform/win32/win32_window_system.hpp"
#include "recording_sink.hpp"
#include "window/window_attributes.hpp"

int main(int argc, char** argv) {
  using namespace orlith;
  const int hold_ms = argc > 1 ? std::atoi(argv[1]) : 5000;
  auto config = build_shell_config();
  if (!config || config->windows.empty()) return 2;
  const WindowIcon& icon = default_window_icon();
  const WindowAttributes a = window_attributes(config->windows.front(), {icon.rgba, icon.width, icon.height});
  win32::Win32EventLoop loop;
  win32::Win32WindowSystem system(loop, nullptr);
  win32::testing::RecordingSink sink;
  int status = 0;
  std::unique_ptr<NativeWindow> window;
  loop.run([&] {
    auto made = system.create_window(a, sink);
    if (!made) {
      std::fprintf(stderr, "%s\n", made.error().message.c_str());
      status = 1;
      loop.exit(1);
      return;
    }
    window = std::move(*made);
    const auto inner = window->inner_size(), outer = window->outer_size();
    const auto at = window->outer_position(), client = window->inner_position();
    const auto work = system.primary_monitor()->work_area;
    std::printf(
        "{\"title\":\"%s\",\"inner\":[%u,%u],\"outer\":[%u,%u],\"outerPosition\":[%d,%d],"
        "\"innerPosition\":[%d,%d],\"workArea\":[%d,%d,%u,%u]}\n",
        window->title().c_str(), inner.width, inner.height, outer.width, outer.height, at.x, at.y, client.x,
        client.y, work.position.x, work.position.y, work.size.width, work.size.height);
    std::fflush(stdout);
    loop.post_after(std::chrono::milliseconds(hold_ms), [&] { loop.exit(0); });
  });
  return status;
}
