/*
 * Implements the shell's OS services with GLib, the standard library and the shared POSIX helpers.
 * Folder lookups turn a missing or empty path into no value. File system calls use the error-code
 * overloads, so a file system failure comes back as a result rather than an exception. Randomness,
 * stderr output and threads are forwarded to the POSIX helpers.
 */
#include "platform/gtk/linux_os.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/posix/posix_system.hpp"

namespace orlith::gtk {
namespace {

// GLib owns the returned path, so it is copied and not freed.
std::optional<std::string> user_dir(GUserDirectory which) {
  const char* path = g_get_user_special_dir(which);
  if (!path || !*path) return std::nullopt;
  return std::string(path);
}

// A missing path, error 2, reads "No such file or directory (os error 2)".
std::string os_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace

Result<void> LinuxOs::random_bytes(std::span<std::uint8_t> out) { return posix::random_bytes(out); }

std::optional<std::string> LinuxOs::environment(std::string_view name) const {
  // A string_view need not end in NUL, which getenv requires, hence the temporary string. A
  // variable set to nothing still counts as present and gives an empty string; only an unset one
  // gives no value.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> LinuxOs::known_folder(KnownFolder folder) const {
  switch (folder) {
    case KnownFolder::Music: return user_dir(G_USER_DIRECTORY_MUSIC);
    case KnownFolder::Documents: return user_dir(G_USER_DIRECTORY_DOCUMENTS);
    case KnownFolder::Downloads: return user_dir(G_USER_DIRECTORY_DOWNLOAD);
    case KnownFolder::Pictures: return user_dir(G_USER_DIRECTORY_PICTURES);
    case KnownFolder::Public: return user_dir(G_USER_DIRECTORY_PUBLIC_SHARE);
    case KnownFolder::Videos: return user_dir(G_USER_DIRECTORY_VIDEOS);
    case KnownFolder::Desktop: return user_dir(G_USER_DIRECTORY_DESKTOP);
    case KnownFolder::Templates: return user_dir(G_USER_DIRECTORY_TEMPLATES);
    case KnownFolder::Profile: {
      const char* home = g_get_home_dir();
      if (!home || !*home) return std::nullopt;
      return std::string(home);
    }
    case KnownFolder::LocalAppData:
    case KnownFolder::RoamingAppData: return std::nullopt;
  }
  // Reached only by a value outside the listed cases.
  return std::nullopt;
}

std::string LinuxOs::temp_dir() const { return g_get_tmp_dir(); }

std::string LinuxOs::executable_dir() const {
  std::error_code error;
  // The link names the running binary itself, whatever the working directory or the way it was
  // started. If it cannot be read, the result is an empty string, which callers must check for.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : exe.parent_path().string();
}

Result<std::string> LinuxOs::current_dir() const {
  std::error_code error;
  auto path = std::filesystem::current_path(error);
  if (error) return fail(os_error_text(error));
  return path.string();
}

bool LinuxOs::directory_exists(const std::string& path) const {
  std::error_code error;
  // A path that cannot be examined counts as not existing.
  return std::filesystem::is_directory(path, error);
}

Result<void> LinuxOs::create_directories(const std::string& path) {
  std::error_code error;
  // Creates missing parents too. A directory that is already there is no error, so the call can be
  // repeated.
  std::filesystem::create_directories(path, error);
  if (error) return fail(os_error_text(error));
  return {};
}

void LinuxOs::write_stderr_line(std::string_view line) { posix::write_stderr_line(line); }

void LinuxOs::set_current_thread_name(std::string_view name) { posix::set_current_thread_name(name); }

Result<void> LinuxOs::run_on_new_thread(std::string_view name, std::size_t stack_size,
                                        std::function<void()> body) {
  return posix::run_on_new_thread(name, stack_size, std::move(body));
}

}  // namespace orlith::gtk
