/*
 * Supplies two lists of expected names and the splitter that turns them into separate words. A
 * test walks the groups, cuts the group key down to a family name, joins it with each command as
 * plugin:family|command and looks for the result among the granted keys. The two lists must
 * therefore spell a name identically, or a granted command would be expected to be refused. The
 * definitions are inline, so several test sources can include them in one program.
 */
#pragma once
// The catalogue's command names and the granted command keys as the product promises them,
// written out independently of the catalogue's own data so that a slip in either shows.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::oracle {

// Both views point at string literals, which live as long as the program, so groups can be copied
// freely without owning any text.
struct ExpectedGroup {
  // Either "core:" and a family name, or the bare name as for "log". Readers that strip the prefix
  // have to cope with both forms.
  std::string_view key;
  std::string_view commands;  // separated by spaces
};

// Adjacent literals are joined with nothing in between, so the space that ends a line is what
// separates its last word from the next line's first. Without it, "remove" and "remove_at" in the
// menu group would fuse into one unknown name. Names can recur across groups, as "new" does in
// image, menu and tray, so a command is identified only together with its group. Being listed here
// does not imply a grant: "set_title" is in the window group but not among the granted keys.
inline const std::vector<ExpectedGroup> kExpectedGroups = {
    {"core:app",
     "app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers "
     "identifier name register_listener remove_data_store remove_listener set_app_theme "
     "set_dock_visibility shell_version version"},
    {"core:event",
     "emit emit_to listen unlisten"},
    {"core:image",
     "from_bytes from_path new rgba size"},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"core:path",
     "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"core:resources",
     "close"},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible"},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize "
     "set_webview_background_color set_webview_focus set_webview_position set_webview_size "
     "set_webview_zoom webview_close webview_hide webview_position webview_show webview_size"},
    {"core:window",
     "available_monitors center close create current_monitor cursor_position destroy "
     "get_all_windows hide inner_position inner_size internal_toggle_maximize is_always_on_top "
     "is_closable is_decorated is_enabled is_focused is_fullscreen is_maximizable is_maximized "
     "is_minimizable is_minimized is_resizable is_visible maximize minimize monitor_from_point "
     "outer_position outer_size primary_monitor request_user_attention scale_factor "
     "set_always_on_bottom set_always_on_top set_background_color set_badge_count "
     "set_badge_label set_closable set_content_protected set_cursor_grab set_cursor_icon "
     "set_cursor_position set_cursor_visible set_decorations set_effects set_enabled set_focus "
     "set_focusable set_fullscreen set_icon set_ignore_cursor_events set_max_size "
     "set_maximizable set_min_size set_minimizable set_overlay_icon set_position "
     "set_progress_bar set_resizable set_shadow set_simple_fullscreen set_size "
     "set_size_constraints set_skip_taskbar set_theme set_title set_title_bar_style "
     "set_visible_on_all_workspaces show start_dragging start_resize_dragging theme title "
     "toggle_maximize unmaximize unminimize"},
    {"log",
     "log"},
};

// The keys that the application's capability grants (local pages, window "main").
inline constexpr std::string_view kGrantedKeys =
    "plugin:app|bundle_type plugin:app|identifier plugin:app|name plugin:app|register_listener "
    "plugin:app|remove_listener plugin:app|shell_version plugin:app|version plugin:event|emit "
    "plugin:event|emit_to plugin:event|listen plugin:event|unlisten plugin:image|from_bytes "
    "plugin:image|from_path plugin:image|new plugin:image|rgba plugin:image|size "
    "plugin:menu|append plugin:menu|create_default plugin:menu|get plugin:menu|insert "
    "plugin:menu|is_checked plugin:menu|is_enabled plugin:menu|items plugin:menu|new "
    "plugin:menu|popup plugin:menu|prepend plugin:menu|remove plugin:menu|remove_at "
    "plugin:menu|set_accelerator plugin:menu|set_as_app_menu "
    "plugin:menu|set_as_help_menu_for_nsapp plugin:menu|set_as_window_menu "
    "plugin:menu|set_as_windows_menu_for_nsapp plugin:menu|set_checked plugin:menu|set_enabled "
    "plugin:menu|set_icon plugin:menu|set_text plugin:menu|text plugin:path|basename "
    "plugin:path|dirname plugin:path|extname plugin:path|is_absolute plugin:path|join "
    "plugin:path|normalize plugin:path|resolve plugin:path|resolve_directory "
    "plugin:resources|close plugin:tray|get_by_id plugin:tray|new plugin:tray|remove_by_id "
    "plugin:tray|set_icon plugin:tray|set_icon_as_template plugin:tray|set_menu "
    "plugin:tray|set_show_menu_on_left_click plugin:tray|set_temp_dir_path "
    "plugin:tray|set_title plugin:tray|set_tooltip plugin:tray|set_visible "
    "plugin:webview|get_all_webviews plugin:webview|internal_toggle_devtools "
    "plugin:webview|webview_position plugin:webview|webview_size "
    "plugin:window|available_monitors plugin:window|current_monitor "
    "plugin:window|cursor_position plugin:window|get_all_windows plugin:window|inner_position "
    "plugin:window|inner_size plugin:window|internal_toggle_maximize "
    "plugin:window|is_always_on_top plugin:window|is_closable plugin:window|is_decorated "
    "plugin:window|is_enabled plugin:window|is_focused plugin:window|is_fullscreen "
    "plugin:window|is_maximizable plugin:window|is_maximized plugin:window|is_minimizable "
    "plugin:window|is_minimized plugin:window|is_resizable plugin:window|is_visible "
    "plugin:window|monitor_from_point plugin:window|outer_position plugin:window|outer_size "
    "plugin:window|primary_monitor plugin:window|scale_factor plugin:window|theme "
    "plugin:window|title";

// Returns owned copies, so the words may outlive the text. Empty text, or text made only of
// spaces, gives an empty vector.
inline std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  // Moves to the next character that is not a space, so doubled, leading or trailing spaces never
  // produce an empty word. A start equal to the text's size finds nothing and ends the loop.
  while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
    // The last word has no space after it, so find returns npos and the minimum brings that down
    // to the text's size. For "emit emit_to" the first word spans 0 to 4 and the second 5 to 12.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    result.emplace_back(text.substr(start, end - start));
    // Stays on the separating space, which the search in the loop condition then skips.
    start = end;
  }
  return result;
}

}  // namespace orlith::oracle
