#pragma once
// The Linux desktop's OS services: the process environment, the XDG user folders and the real
// file system.
#include "platform/os_services.hpp"

namespace orlith::gtk {

class LinuxOs final : public OsServices {
 public:
  Result<void> random_bytes(std::span<std::uint8_t> out) override;
  std::optional<std::string> environment(std::string_view name) const override;
  // The XDG user folders and the home folder; the Windows-only folders are none.
  std::optional<std::string> known_folder(KnownFolder folder) const override;
  std::string temp_dir() const override;
  std::string executable_dir() const override;
  Result<std::string> current_dir() const override;
  bool directory_exists(const std::string& path) const override;
  Result<void> create_directories(const std::string& path) override;
  void write_stderr_line(std::string_view line) override;
  void set_current_thread_name(std::string_view name) override;
  // GTK follows the desktop's scale by itself.
  void make_process_dpi_aware() override {}
  Result<void> run_on_new_thread(std::string_view name, std::size_t stack_size,
                                 std::function<void()> body) override;
};

}  // namespace orlith::gtk
