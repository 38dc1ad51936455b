#pragma once
// The Windows OS services: the cryptographic random source, the process environment, the
// shell's known folders, the real file system, standard error, thread names and threads with a
// reserved stack, and per-monitor DPI awareness.
#include "platform/os_services.hpp"
#include "platform/win32/dpi_awareness.hpp"
#include "platform/win32/random_source.hpp"

namespace orlith::win32 {

class Win32Os final : public OsServices {
 public:
  Win32Os();

  Result<void> random_bytes(std::span<std::uint8_t> out) override;
  std::optional<std::string> environment(std::string_view name) const override;
  // SHGetKnownFolderPath; none when the system cannot supply the folder.
  std::optional<std::string> known_folder(KnownFolder folder) const override;
  std::string temp_dir() const override;
  std::string executable_dir() const override;
  Result<std::string> current_dir() const override;
  bool directory_exists(const std::string& path) const override;
  Result<void> create_directories(const std::string& path) override;
  // Dropped silently when the process has no standard error handle (a GUI program started
  // from the desktop).
  void write_stderr_line(std::string_view line) override;
  void set_current_thread_name(std::string_view name) override;
  void make_process_dpi_aware() override;
  Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> body) override;

  // What the DPI chain achieved, once it ran.
  DpiAwareness dpi_awareness() const { return m_dpi_awareness; }

 private:
  RandomSource m_random;
  bool m_dpi_awareness_done = false;
  DpiAwareness m_dpi_awareness = DpiAwareness::NotSet;
};

// One whole line on the process's standard error, never interleaved with another thread's;
// dropped silently when the process has no standard error handle.
void write_standard_error_line(std::string_view line);

// Names `thread` through SetThreadDescription where the system has it; false where it has not
// or the call failed.
bool name_thread(HANDLE thread, std::string_view name);

}  // namespace orlith::win32
