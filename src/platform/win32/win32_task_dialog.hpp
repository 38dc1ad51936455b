#pragma once
// The shell's message dialogs (the missing-runtime error, the About box) as task dialogs of the
// common controls version 6, which the executable's manifest binds.
#include <string>

#include "platform/window_system.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

// The dialog's content text: its paragraphs, blank-line separated, with every occurrence of one
// of its links written as a hyperlink to itself. Markup characters of the texts are left alone
// except inside links, which never carry a quote.
std::string task_dialog_content(const TaskDialog& dialog);

// Shows `dialog`, modal to `owner` (may be null), and returns once it is dismissed: with OK,
// Escape or the close button. A hyperlink opens in the system's handler for web addresses, and
// only one of the dialog's own links is ever opened. Returns the id of the button pressed, or
// an error when the dialog could not be shown.
Result<int> show_task_dialog(HWND owner, const TaskDialog& dialog);

}  // namespace orlith::win32
