/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures, the second fills a
 * string of that size. Empty, oversized or failed input gives an empty string.
 */
#include "platform/win32/wide_text.hpp"

#include <windows.h>

#include <climits>

namespace orlith::win32 {

std::wstring to_wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  if (utf8.size() > INT_MAX) return {};
  const int length = static_cast<int>(utf8.size());
  // Without MB_ERR_INVALID_CHARS the system replaces invalid sequences with U+FFFD.
  const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (count <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(count), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), count);
  return wide;
}

std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  // A UTF-16 unit becomes at most 3 UTF-8 bytes (a surrogate pair, 4 for two), so the byte count
  // fits an int.
  if (utf16.size() > INT_MAX / 3) return {};
  const int length = static_cast<int>(utf16.size());
  const int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
  if (count <= 0) return {};
  std::string text(static_cast<std::size_t>(count), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, text.data(), count, nullptr, nullptr);
  return text;
}

}  // namespace orlith::win32
