/*
 * Moves text in and out of COM task memory, pairing each allocation or release with a plain string
 * copy.
 */
#include "platform/win32/task_memory_text.hpp"

#include <objbase.h>

#include <cwchar>

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {

HRESULT copy_to_task_memory(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!*out) return E_OUTOFMEMORY;
  // The extra element is the terminating null.
  std::wmemcpy(*out, text.c_str(), text.size() + 1);
  return S_OK;
}

std::wstring take_task_memory_text(LPWSTR text) {
  std::wstring copy = text ? std::wstring(text) : std::wstring();
  // Freed only after the copy; CoTaskMemFree ignores null.
  CoTaskMemFree(text);
  return copy;
}

std::string take_task_memory_utf8(LPWSTR text) { return to_utf8(take_task_memory_text(text)); }

}  // namespace orlith::win32
