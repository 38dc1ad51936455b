#pragma once
// Operating-system services the core uses. Safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

enum class KnownFolder {
  Music, LocalAppData, RoamingAppData, Documents, Downloads, Pictures, Public, Videos, Desktop,
  Profile, Templates
};

class OsServices {
 public:
  virtual ~OsServices() = default;
  // Fills `out` from the system's cryptographic random source.
  virtual Result<void> random_bytes(std::span<std::uint8_t> out) = 0;
  virtual std::optional<std::string> environment(std::string_view name) const = 0;
  virtual std::optional<std::string> known_folder(KnownFolder folder) const = 0;
  virtual std::string temp_dir() const = 0;
  virtual std::string executable_dir() const = 0;
  virtual Result<std::string> current_dir() const = 0;
  virtual bool directory_exists(const std::string& path) const = 0;
  // Creates the folder with every missing parent; fails with the file-system error.
  virtual Result<void> create_directories(const std::string& path) = 0;
  virtual void write_stderr_line(std::string_view line) = 0;
  virtual void set_current_thread_name(std::string_view name) = 0;
  virtual void make_process_dpi_aware() = 0;
  // Runs `body` on a new thread with a reserved stack of `stack_size` bytes and waits for it to
  // end. Fails, without running `body`, when the thread cannot be created.
  virtual Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                                         std::function<void()> body) = 0;
};

}  // namespace orlith
