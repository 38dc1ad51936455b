/*
 * Carries JSON messages, one per line, between the test runtime and its driver over a loopback
 * socket. A reader thread takes in what arrives and matches each reply by id to its entry in
 * m_pending. That either wakes a blocked caller or posts the handler to a message-only window,
 * which runs it on the thread that created the link. Frames are handled on the reader thread
 * itself, while other events go through the window. m_state guards the pending requests, the lost
 * flag and the frame handler. When the connection ends, open requests fail first and then
 * driver_lost is raised.
 */
#include "runtime_link.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <exception>

namespace orlith::win32::testing::chromium {
namespace {

// The lparam of this message is a heap-allocated task that the receiver must delete.
constexpr UINT kRunTask = WM_APP + 0x3A1;
// The lparam of this message points to a task the blocked sender still owns, so it must not be
// deleted.
constexpr UINT kRunSentTask = WM_APP + 0x3A2;
constexpr wchar_t kDispatchClass[] = L"OrlithTestRuntimeDispatch";
// A line from the driver is one message; a page's frame or body can be large, a runaway one
// is cut off rather than filling memory.
constexpr std::size_t kMaxLine = std::size_t{512} << 20;

// "127.0.0.1:PORT" from the environment; only loopback is accepted.
std::optional<sockaddr_in> driver_address() {
  const char* text = std::getenv("ORLITH_TEST_RUNTIME");
  if (!text) return std::nullopt;
  const std::string value = text;
  const auto colon = value.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (inet_pton(AF_INET, value.substr(0, colon).c_str(), &address.sin_addr) != 1) return std::nullopt;
  if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) return std::nullopt;
  const long port = std::strtol(value.c_str() + colon + 1, nullptr, 10);
  // Text without a leading number makes strtol return 0, which is refused here too.
  if (port <= 0 || port > 65535) return std::nullopt;
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

std::optional<SOCKET> connect_to_driver() {
  const auto address = driver_address();
  if (!address) return std::nullopt;
  WSADATA data{};
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return std::nullopt;
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket == INVALID_SOCKET) return std::nullopt;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    closesocket(socket);
    return std::nullopt;
  }
  // Small requests (input, decisions) go out at once.
  BOOL no_delay = TRUE;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
  return socket;
}

}  // namespace

RuntimeLink* RuntimeLink::get() {
  // The connection is tried once. The result is kept, so after a failure later calls return null
  // without a new attempt.
  static RuntimeLink* link = [] () -> RuntimeLink* {
    const auto socket = connect_to_driver();
    if (!socket) return nullptr;
    auto* made = new RuntimeLink(static_cast<std::uintptr_t>(*socket));
    // Blocking is possible here before any message loop runs, because the reader thread fills in
    // the reply directly.
    auto hello = made->call_and_wait(Json{{"op", "hello"}, {"protocol", 1}});
    if (!hello || !hello->value("ok", false)) return nullptr;
    made->m_browser_version = hello->value("browser_version", "");
    return made;
  }();
  return link;
}

RuntimeLink::RuntimeLink(std::uintptr_t socket) : m_socket(socket) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = dispatch_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kDispatchClass;
  RegisterClassExW(&window_class);
  // A window's messages run on the thread that created it, so the first call of get() must come
  // from the UI thread.
  m_dispatch = CreateWindowExW(0, kDispatchClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  // Started last, since the reader posts to m_dispatch as soon as something arrives.
  m_reader = std::thread([this] { read_lines(); });
}

LRESULT CALLBACK RuntimeLink::dispatch_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    // Takes ownership back from on_ui_thread, so the task is freed even if it throws.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lparam));
    // What the driver sent is read as it is used; a field of the wrong kind drops that message
    // rather than unwinding through the system's window procedure.
    try {
      (*task)();
    } catch (const std::exception&) {
    }
    return 0;
  }
  if (message == kRunSentTask) {
    (*reinterpret_cast<const std::function<void()>*>(lparam))();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void RuntimeLink::on_ui_thread(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  // A message that was not queued will never reach the window procedure, so the task is deleted
  // here.
  if (!PostMessageW(m_dispatch, kRunTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void RuntimeLink::run_on_ui_thread_and_wait(const std::function<void()>& task) {
  // SendMessageW returns only after the task has run, which is why the address of the caller's
  // object is enough. A sent message can overtake tasks posted earlier.
  SendMessageW(m_dispatch, kRunSentTask, 0, reinterpret_cast<LPARAM>(&task));
}

bool RuntimeLink::connected() const {
  std::lock_guard lock(m_state);
  return !m_lost;
}

void RuntimeLink::set_frame_handler(EventHandler handler) {
  std::lock_guard lock(m_state);
  m_frames = std::move(handler);
}

void RuntimeLink::send(Json message) {
  // Invalid UTF-8 is replaced instead of throwing. Line breaks inside strings are escaped, so the
  // one added below is the only one in the message.
  std::string line = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  line += '\n';
  // Held for the whole line, so that messages from different threads cannot mix when a line takes
  // several sends.
  std::lock_guard lock(m_write);
  const char* data = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const int sent = ::send(static_cast<SOCKET>(m_socket), data, static_cast<int>(std::min<std::size_t>(left, 1 << 20)), 0);
    if (sent <= 0) return;  // the reader notices the end of the connection
    data += sent;
    left -= static_cast<std::size_t>(sent);
  }
}

void RuntimeLink::call(Json request, ReplyHandler on_reply) {
  std::int64_t id = 0;
  {
    std::lock_guard lock(m_state);
    if (m_lost) {
      // Posted and not called directly, so that the handler never runs inside call(), whether the
      // driver is there or not.
      on_ui_thread([on_reply = std::move(on_reply)] { on_reply(Json{{"ok", false}, {"error", "the driver is gone"}}); });
      return;
    }
    id = ++m_next_id;
    // Registered before sending, or a quick reply would find no entry and be dropped.
    m_pending[id] = Pending{std::move(on_reply), nullptr};
  }
  request["id"] = id;
  send(std::move(request));
}

std::optional<Json> RuntimeLink::call_and_wait(Json request) {
  std::optional<Json> reply;
  std::int64_t id = 0;
  {
    std::lock_guard lock(m_state);
    if (m_lost) return std::nullopt;
    id = ++m_next_id;
    m_pending[id] = Pending{nullptr, &reply};
  }
  request["id"] = id;
  send(std::move(request));
  std::unique_lock lock(m_state);
  m_replied.wait(lock, [&] { return reply.has_value() || m_lost; });
  // The entry points to the local reply, so it has to be gone before this function returns.
  m_pending.erase(id);
  return reply;
}

void RuntimeLink::read_lines() {
  std::string buffer;
  char chunk[65536];
  for (;;) {
    const int got = recv(static_cast<SOCKET>(m_socket), chunk, sizeof chunk, 0);
    if (got <= 0) break;
    buffer.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
      // A line the link cannot make sense of is dropped; it must not end the shell's process.
      try {
        take_line(buffer.substr(start, end - start));
      } catch (const std::exception&) {
      }
    }
    // What remains is the start of an unfinished line: after "a\nb" the "a" has been handled and
    // "b" waits for more. The size limit below therefore applies to that rest alone.
    buffer.erase(0, start);
    if (buffer.size() > kMaxLine) break;
  }
  lost();
}

void RuntimeLink::take_line(const std::string& line) {
  Json message = Json::parse(line, nullptr, false);
  // Text that cannot be parsed yields a discarded value instead of an exception, and that is no
  // object either.
  if (!message.is_object()) return;
  if (message.contains("reply")) {
    const std::int64_t id = message.value("reply", std::int64_t{0});
    ReplyHandler handler;
    {
      std::lock_guard lock(m_state);
      auto it = m_pending.find(id);
      if (it == m_pending.end()) return;
      // The waiting caller removes its own entry once it wakes, so it is left in the map here.
      if (it->second.waiting) {
        *it->second.waiting = std::move(message);
        m_replied.notify_all();
        return;
      }
      handler = std::move(it->second.on_reply);
      m_pending.erase(it);
    }
    on_ui_thread([handler = std::move(handler), message = std::move(message)] { handler(message); });
    return;
  }
  if (message.value("event", "") == "frame") {
    EventHandler frames;
    {
      std::lock_guard lock(m_state);
      // Copied so that the handler runs without the lock and may itself call send or call.
      frames = m_frames;
    }
    if (frames) frames(message);
    return;
  }
  on_ui_thread([this, message = std::move(message)] {
    if (m_events) m_events(message);
  });
}

void RuntimeLink::lost() {
  std::map<std::int64_t, Pending> pending;
  {
    std::lock_guard lock(m_state);
    m_lost = true;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
      // Blocked callers wake through m_lost and erase their own entries; only requests with a
      // handler are taken out.
      if (it->second.waiting) {
        ++it;
      } else {
        pending.insert(m_pending.extract(it++));
      }
    }
    m_replied.notify_all();
  }
  for (auto& [id, waiting] : pending)
    on_ui_thread([handler = std::move(waiting.on_reply)] { handler(Json{{"ok", false}, {"error", "the driver is gone"}}); });
  // Every page is gone with the browsers the driver ran.
  on_ui_thread([this] {
    // Posted after the failed replies, so the handlers of open requests run before this event.
    if (m_events) m_events(Json{{"event", "driver_lost"}});
  });
}

}  // namespace orlith::win32::testing::chromium
