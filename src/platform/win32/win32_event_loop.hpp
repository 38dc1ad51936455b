#pragma once
// The UI thread's Windows message loop. Tasks posted from any thread wake it through a
// message-only window and run in order, one batch per wake-up, so input and painting are never
// starved by a page that keeps the queue full. Timed tasks run from the same window's timers.
#include <chrono>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>

#include "platform/event_loop.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

class Win32EventLoop final : public EventLoop {
 public:
  // Creates the loop's message-only window on the calling thread, which becomes the UI thread.
  Win32EventLoop();
  ~Win32EventLoop() override;
  Win32EventLoop(const Win32EventLoop&) = delete;
  Win32EventLoop& operator=(const Win32EventLoop&) = delete;

  int run(std::function<void()> on_started) override;
  bool post(std::function<void()> task) override;
  void exit(int status) override;

  // False when the loop's message window could not be made: nothing can be posted then.
  bool ready() const { return m_window != nullptr; }

  // Runs `task` on the UI thread once `delay` has passed (UI thread only). False when the loop
  // no longer takes tasks or the system has no timer left.
  bool post_after(std::chrono::milliseconds delay, std::function<void()> task);

  // Runs the loop from inside a task until `done` holds: for a completion the system reports
  // through messages (the web engine's start-up), while the window stays responsive. False when
  // the loop was ended or failed meanwhile; the outer loop then ends as it would have.
  bool run_until(const std::function<bool()>& done);

  // Sees every message before it is dispatched; true when it was handled (a menu shortcut).
  void set_message_filter(std::function<bool(MSG&)> filter) { m_filter = std::move(filter); }

  // Runs code that the system calls back on the UI thread (a window procedure): a failure is
  // carried out of the loop and raised again from `run`, never unwound through system frames.
  template <class Body>
  void guarded(Body&& body) noexcept {
    try {
      body();
    } catch (...) {
      fail_with(std::current_exception());
    }
  }

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  void drain();
  // Translates and dispatches one message, unless the filter takes it.
  void dispatch(MSG& message);
  void run_timer(UINT_PTR id);
  void fail_with(std::exception_ptr failure) noexcept;
  bool closed() const;

  HWND m_window = nullptr;
  mutable std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  // The tasks taken for the current wake-up, run in order; UI thread only.
  std::deque<std::function<void()>> m_batch;
  bool m_wake_pending = false;
  bool m_closed = false;
  int m_status = 0;
  std::exception_ptr m_failure;
  std::function<bool(MSG&)> m_filter;
  std::map<UINT_PTR, std::function<void()>> m_timers;
  UINT_PTR m_next_timer = 1;
};

}  // namespace orlith::win32
