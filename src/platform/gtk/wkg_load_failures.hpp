#pragma once
// Which failures of a page's load the shell's own page stands in for, and as what. A load the
// user or the engine stopped (a new navigation, a download taking over, a scheme the engine
// leaves to other programs) shows nothing and keeps the page that was there.
#include <glib.h>

#include <optional>

#include "platform/load_failed_page.hpp"

namespace orlith::gtk {

std::optional<LoadFailure> failure_shown(const GError* error);

}  // namespace orlith::gtk
