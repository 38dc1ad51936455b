#pragma once
// Texts that cross COM interfaces live in task memory: the side that hands one out allocates
// it, the side that receives it frees it.
#include <string>

#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// A copy of `text` for an [out] parameter (null on failure).
HRESULT copy_to_task_memory(const std::wstring& text, LPWSTR* out);
// A text received through an [out] parameter, freed; null reads as empty.
std::wstring take_task_memory_text(LPWSTR text);
// The same, as UTF-8.
std::string take_task_memory_utf8(LPWSTR text);

}  // namespace orlith::win32
