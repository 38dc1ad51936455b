#include "platform/gtk/gtk_event_loop.hpp"

#include <glib.h>

namespace orlith::gtk {

GtkEventLoop::GtkEventLoop() : m_loop(g_main_loop_new(nullptr, FALSE)) {}

GtkEventLoop::~GtkEventLoop() { g_main_loop_unref(m_loop); }

int GtkEventLoop::run(std::function<void()> on_started) {
  post(std::move(on_started));
  g_main_loop_run(m_loop);
  {
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_tasks.clear();
  }
  if (m_failure) std::rethrow_exception(m_failure);
  return m_status;
}

bool GtkEventLoop::post(std::function<void()> task) {
  std::lock_guard lock(m_mutex);
  if (m_closed) return false;
  m_tasks.push_back(std::move(task));
  if (!m_drain_scheduled) {
    m_drain_scheduled = true;
    // Attaching to the default context from another thread wakes the UI thread.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &GtkEventLoop::drain, this, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }
  return true;
}

void GtkEventLoop::exit(int status) {
  {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_closed = true;
  }
  g_main_loop_quit(m_loop);
}

int GtkEventLoop::drain(void* raw) {
  auto* self = static_cast<GtkEventLoop*>(raw);
  // Only the tasks queued so far run in this turn; later ones get the next, so input and
  // drawing are never starved by a page that keeps the queue full.
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(self->m_mutex);
    batch.swap(self->m_tasks);
    self->m_drain_scheduled = false;
  }
  for (auto& task : batch) {
    if (self->m_failure || !g_main_loop_is_running(self->m_loop)) break;
    self->run_task(task);
  }
  return G_SOURCE_REMOVE;
}

void GtkEventLoop::run_task(std::function<void()>& task) {
  // No exception may unwind through GLib's C frames.
  try {
    task();
  } catch (...) {
    m_failure = std::current_exception();
    g_main_loop_quit(m_loop);
  }
}

}  // namespace orlith::gtk
