#pragma once
// Text at the Windows boundary: the shell keeps UTF-8 inside and hands UTF-16 to the wide
// Windows APIs. Ill-formed input never fails a conversion: invalid UTF-8 and unpaired
// surrogates become U+FFFD, so what a page or the system hands over is always shown as text.
#include <string>
#include <string_view>

namespace orlith::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace orlith::win32
