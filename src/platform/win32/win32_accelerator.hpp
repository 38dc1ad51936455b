#pragma once
// Keyboard shortcuts of menu items on Windows: the core's accelerator as the keys of an
// accelerator table entry, and the text an item shows after its label.
//
// Some shortcuts are shown but never act, because an accelerator table cannot hold them:
// - any with the Windows logo key: a table has no flag for it, and the system keeps most of
//   those combinations for itself;
// - "NUMENTER": the number pad's Enter has the virtual key of the main Enter key, so a table
//   entry would take the main key from the page as well;
// - "PRINTSCREEN": the system keeps the key press and a window only ever sees the release.
#include <optional>
#include <string>

#include "platform/accelerator.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

struct AcceleratorKeys {
  BYTE flags = 0;  // FVIRTKEY, with FCONTROL, FALT and FSHIFT as the shortcut needs
  WORD virtual_key = 0;

  friend bool operator==(const AcceleratorKeys&, const AcceleratorKeys&) = default;
};

// The entry's keys; none for a shortcut that is only shown (see above). Punctuation keys are
// those of the US layout, where the core's key names come from.
std::optional<AcceleratorKeys> accelerator_keys(const Accelerator& accelerator);

// As Windows menus spell shortcuts: "Ctrl+Alt+Shift+Win+Q", "Ctrl+PgDn", "Num +".
std::string accelerator_label(const Accelerator& accelerator);

}  // namespace orlith::win32
