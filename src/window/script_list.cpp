/*
 * Builds the ordered script list for one web view; the two rendered scripts come first because
 * either can fail, and the list is filled only when both exist.
 */
#include "window/script_list.hpp"

#include "bridge/bridge_scripts.hpp"

namespace orlith {

// The script becomes the body of a function that is called at once, so its `var` and function
// declarations do not become globals.
std::string wrap_family_script(std::string_view script) {
  return "(function () { " + std::string(script) + " })();";
}

Result<std::vector<PageScript>> build_script_list(const ScriptListInputs& in) {
  auto metadata = render_metadata_script(in.window_label, in.webview_label);
  if (!metadata) return std::unexpected(metadata.error());
  auto main = render_main_script(in.freeze_prototype, in.os_name, in.use_https_scheme);
  if (!main) return std::unexpected(main.error());

  std::vector<PageScript> scripts;
  scripts.push_back({std::string(globals_script()), true});
  scripts.push_back({in.posting_script, true});
  scripts.push_back({std::move(*metadata), true});
  scripts.push_back({std::move(*main), true});
  for (const auto& family : in.family_scripts) scripts.push_back({wrap_family_script(family), true});
  // No global API scripts (the product installs none) and no scripts from the window's creator.
  return scripts;
}

}  // namespace orlith
