#pragma once
// The GLib main loop of the UI thread. Tasks posted from any thread run in order on it, ahead
// of redrawing, so answers reach pages without waiting for a frame.
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

#include "platform/event_loop.hpp"

typedef struct _GMainLoop GMainLoop;

namespace orlith::gtk {

class GtkEventLoop final : public EventLoop {
 public:
  GtkEventLoop();
  ~GtkEventLoop() override;

  int run(std::function<void()> on_started) override;
  bool post(std::function<void()> task) override;
  void exit(int status) override;

 private:
  static int drain(void* self);
  void run_task(std::function<void()>& task);

  GMainLoop* m_loop;
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_tasks;
  bool m_drain_scheduled = false;
  bool m_closed = false;
  int m_status = 0;
  // A task that throws ends the loop; the failure is raised again from `run`.
  std::exception_ptr m_failure;
};

}  // namespace orlith::gtk
