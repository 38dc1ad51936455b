#pragma once
// The UI thread's loop. Only `post` may be called from other threads.
#include <functional>

namespace orlith {

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs on the calling (main) thread until `exit`; `on_started` runs as the loop's first event.
  // Returns the exit status.
  virtual int run(std::function<void()> on_started) = 0;
  // Queues a task for the UI thread. False when the loop no longer takes tasks.
  virtual bool post(std::function<void()> task) = 0;
  // Asks the loop to end with `status` once the current task returns.
  virtual void exit(int status) = 0;
};

}  // namespace orlith
