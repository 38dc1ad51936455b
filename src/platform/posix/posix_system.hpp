#pragma once
// The real POSIX services both the simulated machine and the Linux desktop build use: the
// kernel's random source, standard error, thread names, threads with a chosen stack and the
// allocator's thresholds.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace orlith::posix {

Result<void> random_bytes(std::span<std::uint8_t> out);
// One whole line, never interleaved with another thread's line.
void write_stderr_line(std::string_view line);
void set_current_thread_name(std::string_view name);
// Sets the C library's allocator for calls of many megabytes and starts the thread that hands
// freed memory back once the heap is quiet (see the definition); a program calls it once, first
// thing.
void keep_freed_memory_for_reuse();
// Runs `body` on a new thread named `name` with `stack_size` bytes of stack, and waits for it.
Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                               std::function<void()> body);

}  // namespace orlith::posix
