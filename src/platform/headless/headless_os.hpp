#pragma once
#include <mutex>
#include <set>

#include "platform/headless/machine_description.hpp"
#include "platform/headless/observer.hpp"
#include "platform/os_services.hpp"

namespace orlith::headless {

// Windows-like OS services over the simulated machine: its environment, known folders and a
// folder tree in which creation may be denied. Randomness is real (the OS source).
class HeadlessOs final : public OsServices {
 public:
  HeadlessOs(const MachineDescription& machine, Observer observer);

  Result<void> random_bytes(std::span<std::uint8_t> out) override;
  std::optional<std::string> environment(std::string_view name) const override;
  std::optional<std::string> known_folder(KnownFolder folder) const override;
  std::string temp_dir() const override { return m_machine.temp_dir; }
  std::string executable_dir() const override { return m_machine.exe_dir; }
  Result<std::string> current_dir() const override;
  bool directory_exists(const std::string& path) const override;
  Result<void> create_directories(const std::string& path) override;
  void write_stderr_line(std::string_view line) override;
  void set_current_thread_name(std::string_view name) override;
  void make_process_dpi_aware() override {}
  Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> body) override;

 private:
  const MachineDescription& m_machine;
  Observer m_observer;
  mutable std::mutex m_mutex;
  std::set<std::string> m_existing;  // folded keys, see folder_key
};

// Windows compares paths without regard to case and takes "/" for "\".
std::string folder_key(std::string_view path);

}  // namespace orlith::headless
