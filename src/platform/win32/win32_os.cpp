/*
 * Answers the OS services by calling Windows directly, with UTF-8 on the caller's side and UTF-16
 * on the system's. The environment, the temporary folder and the current directory share one loop
 * that grows a buffer until the text fits; the executable's path has its own, because
 * GetModuleFileNameW reports a short buffer differently. Failures come back as an empty optional,
 * an empty string or an error text, depending on the method. Thread naming and standard error
 * output are also free functions, usable without a Win32Os.
 */
#include "platform/win32/win32_os.hpp"

#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {
namespace {

// The return after the switch answers a value that none of the cases names with the profile
// folder.
const KNOWNFOLDERID& folder_id(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::Music: return FOLDERID_Music;
    case KnownFolder::LocalAppData: return FOLDERID_LocalAppData;
    case KnownFolder::RoamingAppData: return FOLDERID_RoamingAppData;
    case KnownFolder::Documents: return FOLDERID_Documents;
    case KnownFolder::Downloads: return FOLDERID_Downloads;
    case KnownFolder::Pictures: return FOLDERID_Pictures;
    case KnownFolder::Public: return FOLDERID_Public;
    case KnownFolder::Videos: return FOLDERID_Videos;
    case KnownFolder::Desktop: return FOLDERID_Desktop;
    case KnownFolder::Profile: return FOLDERID_Profile;
    case KnownFolder::Templates: return FOLDERID_Templates;
  }
  return FOLDERID_Profile;
}

// Reads a text the system writes into a caller's buffer, growing the buffer when asked to.
template <class Read>
std::wstring read_system_text(Read read) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD length = read(static_cast<DWORD>(buffer.size()), buffer.data());
    // Zero stands for a failure as well as for an empty text, so a caller that must tell them
    // apart clears the last error first and reads it afterwards.
    if (length == 0) return {};
    // A text that fits is reported without its terminating null, so its length is below the
    // buffer's size; one that does not fit is reported as the size needed.
    if (length < buffer.size()) return std::wstring(buffer.data(), length);
    // With 261 slots and 300 needed, the next size is max(301, 522) = 522. The read is then
    // repeated rather than trusted to fit, as the text may have changed between the calls.
    buffer.resize(std::max<std::size_t>(length + 1, buffer.size() * 2));
  }
}

std::string filesystem_error_text(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

// Handed to the new thread by raw pointer; it lives in the frame of run_on_new_thread, which does
// not return before the thread has ended.
struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

DWORD WINAPI thread_main(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  // Named before the body starts, so the body runs under its name from the beginning; a failed
  // naming does not stop it.
  name_thread(GetCurrentThread(), start->name);
  start->body();
  return 0;
}

}  // namespace

bool name_thread(HANDLE thread, std::string_view name) {
  using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up once, on the first call. A missing function is remembered too, so later calls answer
  // false without searching again.
  static const auto set_description =
      system_function_as<SetThreadDescriptionFunction>(L"kernel32.dll", "SetThreadDescription");
  if (!set_description) return false;
  // Wine answers with a success code other than S_OK.
  return SUCCEEDED(set_description(thread, to_wide(name).c_str()));
}

Win32Os::Win32Os() : m_random(RandomSource::from_system()) {}

Result<void> Win32Os::random_bytes(std::span<std::uint8_t> out) { return m_random.fill(out); }

std::optional<std::string> Win32Os::environment(std::string_view name) const {
  const std::wstring wide_name = to_wide(name);
  // A successful read of an empty value need not reset the last error, so a "not found" left by an
  // earlier call would make a variable that is set but empty look missing.
  SetLastError(ERROR_SUCCESS);
  const std::wstring value = read_system_text([&](DWORD size, wchar_t* buffer) {
    return GetEnvironmentVariableW(wide_name.c_str(), buffer, size);
  });
  // An empty value and a missing variable both read as length 0; only the error tells them apart.
  if (value.empty() && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return to_utf8(value);
}

std::optional<std::string> Win32Os::known_folder(KnownFolder folder) const {
  PWSTR path = nullptr;
  // The null token asks for the current user's folder.
  const HRESULT result = SHGetKnownFolderPath(folder_id(folder), KF_FLAG_DEFAULT, nullptr, &path);
  std::optional<std::string> answer;
  if (SUCCEEDED(result) && path) answer = to_utf8(path);
  CoTaskMemFree(path);  // owed even when the call failed
  return answer;
}

std::string Win32Os::temp_dir() const {
  // GetTempPathW ends its answer with a backslash, which is kept here, while executable_dir cuts
  // the last separator off.
  return to_utf8(read_system_text([](DWORD size, wchar_t* buffer) { return GetTempPathW(size, buffer); }));
}

std::string Win32Os::executable_dir() const {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // When the name does not fit, GetModuleFileNameW returns the buffer's size and not the size
    // needed, so a length equal to the size means truncation and the buffer can only be doubled:
    // 260, 520, 1040 and so on.
    if (length < buffer.size()) {
      std::wstring path(buffer.data(), length);
      // C:\App\shell.exe becomes C:\App.
      const auto slash = path.find_last_of(L"\\/");
      return to_utf8(slash == std::wstring::npos ? path : path.substr(0, slash));
    }
    buffer.resize(buffer.size() * 2);  // the name was cut off
  }
}

Result<std::string> Win32Os::current_dir() const {
  SetLastError(ERROR_SUCCESS);
  const std::wstring path = read_system_text(
      [](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
  // A current directory is never an empty text, so an empty answer is treated as a failure.
  if (path.empty()) return fail(system_error_text(GetLastError()));
  return to_utf8(path);
}

bool Win32Os::directory_exists(const std::string& path) const {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  // The failure value has every bit set, the directory bit included, so without the first test a
  // missing path would count as a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<void> Win32Os::create_directories(const std::string& path) {
  std::error_code error;
  // The path goes to the file system as UTF-16; a narrow path would be read in the ANSI code page.
  std::filesystem::create_directories(std::filesystem::path(to_wide(path)), error);
  if (error) return fail(filesystem_error_text(error));
  return {};
}

void Win32Os::write_stderr_line(std::string_view line) { write_standard_error_line(line); }

void write_standard_error_line(std::string_view line) {
  static std::mutex mutex;
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  std::string text(line);
  text += '\n';
  // Held until the last piece is out; locking for each piece would let another thread's line fall
  // between two pieces of a long one.
  std::lock_guard lock(mutex);
  std::size_t written = 0;
  while (written < text.size()) {
    DWORD done = 0;
    // One write asks for at most 1 MiB, so a text of 2.5 MiB takes at least three rounds.
    // WriteFile may also take fewer bytes than asked, which is why the loop advances by what was
    // really written.
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 20));
    // A write that succeeds but takes nothing ends the loop too, which would otherwise never
    // finish.
    if (!WriteFile(handle, text.data() + written, piece, &done, nullptr) || done == 0) return;
    written += done;
  }
}

void Win32Os::set_current_thread_name(std::string_view name) { name_thread(GetCurrentThread(), name); }

void Win32Os::make_process_dpi_aware() {
  // Once per process: a second loop in the same process changes nothing.
  if (m_dpi_awareness_done) return;
  // Set before the outcome is known, so an attempt that fails is not repeated either.
  m_dpi_awareness_done = true;
  // Without the qualifier the name would find this method, which takes no arguments, instead of
  // the free function.
  m_dpi_awareness = win32::make_process_dpi_aware(DpiAwarenessFunctions::from_system());
}

// Blocks the caller until the body has finished, so the body may refer to the caller's local
// variables.
Result<void> Win32Os::run_on_new_thread(std::string_view name, std::size_t stack_size,
                                        std::function<void()> body) {
  ThreadStart start{std::string(name), std::move(body)};
  // The size is reserved address space, committed only as the stack grows.
  HANDLE thread = CreateThread(nullptr, stack_size, thread_main, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return fail(system_error_text(GetLastError()));
  // The thread reads `start` from this stack frame; returning earlier would leave it with a
  // dangling pointer.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace orlith::win32
