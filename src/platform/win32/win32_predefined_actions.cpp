#include "platform/win32/win32_predefined_actions.hpp"

#include <richedit.h>

#include <cwctype>
#include <string>

#include "platform/win32/win32_task_dialog.hpp"

namespace orlith::win32 {
namespace {

enum class ActionKind { Editing, Close, Minimize, Maximize, Hide, About, Quit };

struct WindowsAction {
  std::string_view name;
  ActionKind kind;
  UINT message = 0;  // editing actions: what the focused control is sent
  WPARAM w = 0;
  LPARAM l = 0;
  std::string_view shortcut = {};
};

constexpr WindowsAction kActions[] = {
    {"Copy", ActionKind::Editing, WM_COPY, 0, 0, "Ctrl+C"},
    {"Cut", ActionKind::Editing, WM_CUT, 0, 0, "Ctrl+X"},
    {"Paste", ActionKind::Editing, WM_PASTE, 0, 0, "Ctrl+V"},
    {"SelectAll", ActionKind::Editing, EM_SETSEL, 0, -1, "Ctrl+A"},
    {"Undo", ActionKind::Editing, WM_UNDO, 0, 0, "Ctrl+Z"},
    {"Redo", ActionKind::Editing, EM_REDO, 0, 0, "Ctrl+Y"},
    {"CloseWindow", ActionKind::Close},
    {"Minimize", ActionKind::Minimize},
    {"Maximize", ActionKind::Maximize},
    {"Hide", ActionKind::Hide},
    {"About", ActionKind::About},
    {"Quit", ActionKind::Quit},
};

const WindowsAction* action_named(std::string_view name) {
  for (const WindowsAction& action : kActions)
    if (action.name == name) return &action;
  return nullptr;
}

// EM_REDO lies in the range each control class numbers for itself: only a rich edit control is
// sure to read it as "redo". A plain edit control has no redo at all.
bool is_rich_edit(HWND control) {
  wchar_t name[64] = {};
  const int length = GetClassNameW(control, name, 64);
  constexpr std::wstring_view prefix = L"richedit";
  if (length < static_cast<int>(prefix.size())) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(name[i]))) != prefix[i]) return false;
  return true;
}

void run_editing(HWND window, const WindowsAction& action) {
  HWND focus = GetFocus();
  // The edit goes where the user's typing would, but never into another window than the one
  // whose menu was used.
  if (!focus || (focus != window && !IsChild(window, focus))) return;
  if (action.message == EM_REDO && !is_rich_edit(focus)) return;
  SendMessageW(focus, action.message, action.w, action.l);
}

std::string version_text(const AboutMetadata& about) {
  if (about.version && about.short_version && *about.version != *about.short_version)
    return *about.version + " (" + *about.short_version + ")";
  return about.version ? *about.version : about.short_version.value_or("");
}

}  // namespace

bool is_windows_action(std::string_view action) { return action_named(action) != nullptr; }

bool is_editing_action(std::string_view action) {
  const WindowsAction* found = action_named(action);
  return found && found->kind == ActionKind::Editing;
}

std::optional<std::string_view> standard_shortcut(std::string_view action) {
  const WindowsAction* found = action_named(action);
  if (!found || found->shortcut.empty()) return std::nullopt;
  return found->shortcut;
}

void run_window_action(Win32NativeWindow& window, std::string_view name,
                       const std::optional<AboutMetadata>& about) {
  const WindowsAction* action = action_named(name);
  HWND hwnd = window.hwnd();
  if (!action || !hwnd) return;
  switch (action->kind) {
    case ActionKind::Editing:
      run_editing(hwnd, *action);
      return;
    case ActionKind::Close:
      window.request_close();
      return;
    case ActionKind::Minimize:
      ShowWindow(hwnd, SW_MINIMIZE);
      return;
    case ActionKind::Maximize:
      window.set_maximized(!window.is_maximized());
      return;
    case ActionKind::Hide:
      window.hide();
      return;
    case ActionKind::About:
      // Nothing is left to do when the box cannot be shown: the item simply shows nothing.
      (void)show_task_dialog(hwnd, about_dialog(about.value_or(AboutMetadata{})));
      return;
    case ActionKind::Quit:
      return;
  }
}

TaskDialog about_dialog(const AboutMetadata& about) {
  TaskDialog dialog;
  dialog.title = about.name ? "About " + *about.name : "About";
  dialog.icon = "info";
  const auto add = [&dialog](const std::optional<std::string>& text) {
    if (text && !text->empty()) dialog.paragraphs.push_back(*text);
  };

  std::string heading = about.name.value_or("");
  if (const std::string version = version_text(about); !version.empty())
    heading += (heading.empty() ? "" : "\n") + ("Version " + version);
  add(heading);
  add(about.comments);
  if (about.authors && !about.authors->empty()) {
    std::string authors = about.authors->size() == 1 ? "Author: " : "Authors: ";
    for (std::size_t i = 0; i < about.authors->size(); ++i) authors += (i ? ", " : "") + (*about.authors)[i];
    add(authors);
  }
  add(about.copyright);
  add(about.license);
  add(about.credits);
  if (about.website && !about.website->empty()) {
    // The dialog shows a link as its own address, so a label goes in front of it.
    add(about.website_label ? *about.website_label + ": " + *about.website : *about.website);
    dialog.links.push_back(*about.website);
  }
  return dialog;
}

}  // namespace orlith::win32
