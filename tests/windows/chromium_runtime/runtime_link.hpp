#pragma once
// The test runtime's one connection to its driver (driver.py, a Linux process that runs
// Chromium): JSON lines over loopback TCP. Requests get replies, the driver sends events; both
// are handed to the UI thread through a message window of the link's own, in the order the
// driver wrote them, as the runtime reports on the UI thread's message queue. Frames of the
// page go straight to whoever paints them, off the UI thread.
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/win32/windows_api.hpp"

namespace orlith::win32::testing::chromium {

using Json = nlohmann::json;

class RuntimeLink {
 public:
  using ReplyHandler = std::function<void(const Json& reply)>;
  using EventHandler = std::function<void(const Json& event)>;

  // The process's link, made on first use (on the UI thread: it dispatches there) from the
  // address in ORLITH_TEST_RUNTIME; null when there is none or nothing answers there.
  static RuntimeLink* get();

  // A request of the driver; `on_reply` runs on the UI thread with the reply (a reply with
  // "ok": false when the driver went away first).
  void call(Json request, ReplyHandler on_reply);
  // The same, waiting for the reply on the calling thread; none when the driver went away.
  std::optional<Json> call_and_wait(Json request);
  // A message that has no reply. From any thread.
  void send(Json message);
  // Runs `task` on the UI thread while the calling thread waits (it keeps answering messages
  // sent to its own windows meanwhile, as any thread waiting in SendMessage does).
  void run_on_ui_thread_and_wait(const std::function<void()>& task);

  // Events other than frames, on the UI thread.
  void set_event_handler(EventHandler handler) { m_events = std::move(handler); }
  // Frames, on the link's reader thread.
  void set_frame_handler(EventHandler handler);

  // The browser's version ("156.0.8078.129"), from the driver's greeting.
  const std::string& browser_version() const { return m_browser_version; }
  bool connected() const;

 private:
  explicit RuntimeLink(std::uintptr_t socket);
  void read_lines();
  void take_line(const std::string& line);
  void on_ui_thread(std::function<void()> task);
  void lost();
  static LRESULT CALLBACK dispatch_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::uintptr_t m_socket;
  HWND m_dispatch = nullptr;
  std::thread m_reader;
  std::mutex m_write;
  mutable std::mutex m_state;
  std::int64_t m_next_id = 0;
  struct Pending {
    ReplyHandler on_reply;
    std::optional<Json>* waiting = nullptr;  // a caller blocked in call_and_wait
  };
  std::map<std::int64_t, Pending> m_pending;
  std::condition_variable_any m_replied;
  bool m_lost = false;
  EventHandler m_events;
  EventHandler m_frames;
  std::string m_browser_version;
};

}  // namespace orlith::win32::testing::chromium
