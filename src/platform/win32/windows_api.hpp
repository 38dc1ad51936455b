#pragma once
// The one place that includes the Windows headers for the backend, at the Windows 10 API
// level, and declares what Debian's MinGW-w64 headers lack.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace orlith::win32 {

// The system's text for a Win32 error code, with the code: "Access is denied. (os error 5)".
std::string system_error_text(DWORD code);
// The same for an HRESULT, in hexadecimal: "... (HRESULT 0x80070005)".
std::string hresult_text(HRESULT result);

// Looks a function up in a system DLL at run time; null when the DLL or the function is missing
// (older systems, or Wine).
FARPROC system_function(const wchar_t* dll, const char* name);

template <class Function>
Function system_function_as(const wchar_t* dll, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(system_function(dll, name)));
}

}  // namespace orlith::win32
