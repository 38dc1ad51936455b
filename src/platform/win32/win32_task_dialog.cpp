/*
 * Turns a TaskDialog description into a Windows task dialog and waits until it is dismissed. The
 * paragraphs are joined into one text in which the dialog's links become anchors; a click on an
 * anchor comes back through the callback, which compares it with the same list of links before
 * opening it. The system's configuration only points at the texts, labels and description, so they
 * all have to live until the modal call returns.
 */
#include "platform/win32/win32_task_dialog.hpp"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <vector>

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {
namespace {

bool is_web_address(std::string_view link) {
  return link.starts_with("https://") || link.starts_with("http://");
}

std::string linked(std::string text, const std::vector<std::string>& links) {
  for (const auto& link : links) {
    // An empty link would match at every position, and a quote inside a link would end the HREF
    // attribute early.
    if (link.empty() || link.find('"') != std::string::npos) continue;
    const std::string anchor = "<A HREF=\"" + link + "\">" + link + "</A>";
    // The search goes on behind the inserted anchor; the anchor contains the link twice, so
    // searching from `at` again would wrap it without end.
    for (std::size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + anchor.size()))
      text.replace(at, link.size(), anchor);
  }
  return text;
}

HRESULT CALLBACK on_notification(HWND, UINT notification, WPARAM, LPARAM l, LONG_PTR data) {
  if (notification != TDN_HYPERLINK_CLICKED) return S_OK;
  // The pointer that show_task_dialog stored in lpCallbackData.
  const auto* dialog = reinterpret_cast<const TaskDialog*>(data);
  const std::string clicked = to_utf8(reinterpret_cast<const wchar_t*>(l));
  const auto& links = dialog->links;
  // The link comes back from the dialog's text; only an address the dialog was given, and only
  // a web address, is handed to the system.
  if (is_web_address(clicked) && std::find(links.begin(), links.end(), clicked) != links.end())
    ShellExecuteW(nullptr, L"open", to_wide(clicked).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return S_OK;
}

}  // namespace

std::string task_dialog_content(const TaskDialog& dialog) {
  std::string content;
  for (const auto& paragraph : dialog.paragraphs) {
    if (!content.empty()) content += "\n\n";
    content += linked(paragraph, dialog.links);
  }
  return content;
}

Result<int> show_task_dialog(HWND owner, const TaskDialog& dialog) {
  const std::wstring title = to_wide(dialog.title);
  const std::wstring content = to_wide(task_dialog_content(dialog));
  std::vector<std::wstring> labels;
  std::vector<TASKDIALOG_BUTTON> buttons;
  TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
  // No buttons and a lone "OK" both use the system's own OK button, whose id is IDOK. Other labels
  // get ids from 100 by position, so the third one answers 102, clear of the system's small ids.
  if (dialog.buttons.empty() || (dialog.buttons.size() == 1 && dialog.buttons.front() == "OK")) {
    common = TDCBF_OK_BUTTON;
  } else {
    // All labels are stored before any pointer to their text is taken, because a growing vector
    // moves its strings and would leave earlier pointers dangling.
    for (const auto& label : dialog.buttons) labels.push_back(to_wide(label));
    for (std::size_t i = 0; i < labels.size(); ++i)
      buttons.push_back(TASKDIALOG_BUTTON{static_cast<int>(100 + i), labels[i].c_str()});
  }

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.hInstance = GetModuleHandleW(nullptr);
  // Cancellation lets Escape and the close button work without a Cancel button; `pressed` is then
  // IDCANCEL.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  if (!dialog.links.empty()) config.dwFlags |= TDF_ENABLE_HYPERLINKS;
  config.dwCommonButtons = common;
  config.pszWindowTitle = title.c_str();
  if (dialog.icon == "error") config.pszMainIcon = TD_ERROR_ICON;
  else if (dialog.icon == "warning") config.pszMainIcon = TD_WARNING_ICON;
  else if (dialog.icon == "info") config.pszMainIcon = TD_INFORMATION_ICON;
  config.pszContent = content.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.empty() ? nullptr : buttons.data();
  config.pfCallback = on_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&dialog);

  int pressed = 0;
  const HRESULT result = TaskDialogIndirect(&config, &pressed, nullptr, nullptr);
  if (FAILED(result)) return fail("the dialog could not be shown: " + hresult_text(result));
  return pressed;
}

}  // namespace orlith::win32
