#pragma once
// Window and web-view labels: letters and digits of any script, plus '-', '/', ':' and '_'.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

bool is_valid_label(std::string_view label);
Result<void> check_label(std::string_view label);

std::string webview_label_in_use_message(std::string_view label);
std::string window_label_in_use_message(std::string_view label);

}  // namespace orlith
