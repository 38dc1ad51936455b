#include "platform/posix/posix_system.hpp"

#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/quiet_heap_watch.hpp"

namespace orlith::posix {

Result<void> random_bytes(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = getrandom(out.data() + filled, out.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("the system random source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return {};
}

// Calls can carry megabytes each way, and every such call allocates and frees several buffers
// of that size. By default glibc maps a buffer over its moving threshold (which stops at 32 MiB)
// anew each time and unmaps it when freed, and hands the freed top of its heap back to the
// system as soon as a few megabytes are free, so a call takes page faults on all the memory it
// touches, which cost as much as the copies themselves: a 64 MiB call cost a third more per MiB
// than a 1 MiB call. So buffers of any size a call can have come from the heap, where the next
// buffer reuses the space the last one freed, and freed memory is not handed back as it is
// freed: a watch thread hands it back once the heap has been quiet for a few seconds.
void keep_freed_memory_for_reuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::thread([] {
    set_current_thread_name("heap-return");
    QuietHeapWatch watch;
    while (true) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const struct mallinfo2 heap = mallinfo2();
      if (watch.return_due({heap.uordblks, heap.fordblks})) malloc_trim(0);
    }
  }).detach();
#endif
}

void write_stderr_line(std::string_view line) {
  static std::mutex mutex;
  // The newline joins the text first, so one locked write loop covers the whole line.
  std::string text(line);
  text += '\n';
  std::lock_guard lock(mutex);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    written += static_cast<std::size_t>(n);
  }
}

void set_current_thread_name(std::string_view name) {
  // Linux limits thread names to 15 bytes.
  const std::string shortened(name.substr(0, 15));
  pthread_setname_np(pthread_self(), shortened.c_str());
}

namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  set_current_thread_name(start->name);
  start->body();
  return nullptr;
}

}  // namespace

Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                               std::function<void()> body) {
  pthread_attr_t attributes;
  if (int err = pthread_attr_init(&attributes); err != 0) return fail(std::strerror(err));
  // A rejected stack size skips thread creation and shares its error path, after the attributes
  // are destroyed.
  int err = pthread_attr_setstacksize(&attributes, stack_size);
  // Lives in this stack frame and is lent to the thread by pointer; the join below keeps it alive
  // until the body ends.
  ThreadStart start{std::string(name), std::move(body)};
  pthread_t thread{};
  if (err == 0) err = pthread_create(&thread, &attributes, thread_main, &start);
  pthread_attr_destroy(&attributes);
  if (err != 0) return fail(std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")");
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace orlith::posix
