#pragma once
// The scripts a web view installs in every document before the page's own, in order.
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/web_engine.hpp"

namespace orlith {

struct ScriptListInputs {
  std::string posting_script;  // rendered once per launch
  std::string window_label;
  std::string webview_label;
  bool freeze_prototype = false;
  bool use_https_scheme = false;
  std::string_view os_name;
  std::vector<std::string> family_scripts;  // in registration order
};

Result<std::vector<PageScript>> build_script_list(const ScriptListInputs& inputs);

// A command family's script runs in its own function scope.
std::string wrap_family_script(std::string_view script);

}  // namespace orlith
