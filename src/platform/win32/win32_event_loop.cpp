#include "platform/win32/win32_event_loop.hpp"

namespace orlith::win32 {
namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr wchar_t kClassName[] = L"Orlith Loop Window";

}  // namespace

Win32EventLoop::Win32EventLoop() {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &Win32EventLoop::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kClassName;
  RegisterClassExW(&window_class);  // fails harmlessly when a second loop registers it again
  m_window = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), this);
}

Win32EventLoop::~Win32EventLoop() {
  if (m_window) DestroyWindow(m_window);
}

int Win32EventLoop::run(std::function<void()> on_started) {
  post(std::move(on_started));
  MSG message{};
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    dispatch(message);
    if (m_failure) break;
  }
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_tasks.clear();
  }
  m_batch.clear();
  if (m_failure) std::rethrow_exception(m_failure);
  return m_status;
}

bool Win32EventLoop::post(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(m_mutex);
    if (m_closed || !m_window) return false;
    m_tasks.push_back(std::move(task));
    wake = !m_wake_pending;
    m_wake_pending = true;
  }
  if (wake && !PostMessageW(m_window, kWakeMessage, 0, 0)) {
    // The queue is full (10,000 messages): the tasks wait for the next post that gets through.
    std::lock_guard lock(m_mutex);
    m_wake_pending = false;
  }
  return true;
}

bool Win32EventLoop::run_until(const std::function<bool()>& done) {
  MSG message{};
  while (!done()) {
    if (m_failure || closed()) return false;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) return false;
    if (got == 0) {
      // The quit is the outer loop's: put it back for it to see.
      PostQuitMessage(static_cast<int>(message.wParam));
      return false;
    }
    dispatch(message);
  }
  return !m_failure;
}

void Win32EventLoop::dispatch(MSG& message) {
  if (m_filter && m_filter(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Win32EventLoop::exit(int status) {
  {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_closed = true;
  }
  // WM_QUIT is posted by the loop's own window, so the loop thread leaves after this task.
  PostMessageW(m_window, kQuitMessage, 0, 0);
}

bool Win32EventLoop::post_after(std::chrono::milliseconds delay, std::function<void()> task) {
  if (closed()) return false;
  const UINT_PTR id = m_next_timer++;
  const auto count = delay.count() < 0 ? 0 : delay.count();
  const UINT elapse = count > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<UINT>(count);
  if (!SetTimer(m_window, id, elapse, nullptr)) return false;
  m_timers.emplace(id, std::move(task));
  return true;
}

bool Win32EventLoop::closed() const {
  std::lock_guard lock(m_mutex);
  return m_closed;
}

void Win32EventLoop::drain() {
  // A task may run a modal loop of the system's (a dialog, a context menu), which dispatches
  // the next wake-up while the task is still running: that nested drain goes on with the same
  // batch, so tasks still run in the order they were posted.
  {
    std::lock_guard lock(m_mutex);
    for (auto& task : m_tasks) m_batch.push_back(std::move(task));
    m_tasks.clear();
    m_wake_pending = false;
  }
  while (!m_batch.empty()) {
    // Closed by `exit` or by a failure: the rest of the batch does not run.
    if (closed()) return;
    auto task = std::move(m_batch.front());
    m_batch.pop_front();
    guarded(task);
  }
}

void Win32EventLoop::run_timer(UINT_PTR id) {
  KillTimer(m_window, id);
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return;
  auto task = std::move(it->second);
  m_timers.erase(it);
  if (!closed()) guarded(task);
}

void Win32EventLoop::fail_with(std::exception_ptr failure) noexcept {
  if (!m_failure) m_failure = std::move(failure);
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
  }
  PostQuitMessage(101);
}

LRESULT CALLBACK Win32EventLoop::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(l);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32EventLoop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self) {
    switch (message) {
      case kWakeMessage:
        self->drain();
        return 0;
      case kQuitMessage:
        PostQuitMessage(self->m_status);
        return 0;
      case WM_TIMER:
        self->run_timer(static_cast<UINT_PTR>(w));
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace orlith::win32
