/*
 * Tests labels against one character rule and words the errors for bad or duplicate labels;
 * finding out whether a label is taken is left to the caller.
 */
#include "window/labels.hpp"

#include "base/unicode.hpp"

namespace orlith {

// The message in check_label spells out this set, so change both together.
bool is_valid_label(std::string_view label) { return is_alphanumeric_or(label, "-/:_"); }

Result<void> check_label(std::string_view label) {
  if (!is_valid_label(label))
    return fail("Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  return {};
}

std::string webview_label_in_use_message(std::string_view label) {
  return "a webview with label `" + std::string(label) + "` already exists";
}

std::string window_label_in_use_message(std::string_view label) {
  return "a window with label `" + std::string(label) + "` already exists";
}

}  // namespace orlith
