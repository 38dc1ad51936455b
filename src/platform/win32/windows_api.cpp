/*
 * Turns Windows error codes into readable text and finds system functions at run time. Both error
 * formatters share one lookup of the system's message and differ in how they append the code.
 */
#include "platform/win32/windows_api.hpp"

#include <cstdio>

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {
namespace {

std::string message_of(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and writes its address through the cast
  // pointer, hence the LocalFree below. IGNORE_INSERTS is needed because no arguments are passed
  // for placeholders such as %1.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  // System messages end in a line break, which would split the code off from its text.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return text.empty() ? "unknown error" : to_utf8(text);
}

}  // namespace

std::string system_error_text(DWORD code) {
  return message_of(code) + " (os error " + std::to_string(code) + ")";
}

std::string hresult_text(HRESULT result) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
  return message_of(static_cast<DWORD>(result)) + " (HRESULT " + hex + ")";
}

FARPROC system_function(const wchar_t* dll, const char* name) {
  // Only from the system folder: a DLL of the same name beside the executable is never loaded.
  HMODULE module = GetModuleHandleW(dll);
  if (!module) module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace orlith::win32
