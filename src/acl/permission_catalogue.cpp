/*
 * Builds the permission catalogue from a constant table, one row for each command group. A row
 * holds a key, a string of command names and a string of default references, and both strings are
 * cut into words at run time. The builder turns each command into an allowing and a denying
 * permission named after it, then adds the group's default bundle and files the group under its
 * key. No state outlives a call, so every call builds a fresh catalogue from the same rows.
 */
#include "acl/permission_catalogue.hpp"

#include <string_view>

namespace orlith {
namespace {

// The catalogue as data. Each group is given by its command names and the members of its
// default bundle; every command name yields its "allow-" and "deny-" permission by one rule,
// so the permissions themselves are not written out.
struct GroupDescription {
  // Becomes the group's key in the catalogue, and is the part before the last colon in a reference
  // such as "core:path:default".
  std::string_view key;
  std::string_view commands;         // command names, separated by spaces
  // A reference is either a permission of the same group, as "allow-emit", or another group's
  // bundle, as "core:event:default".
  std::string_view default_members;  // references, in stored order, separated by spaces
};

// Adjacent literals join with nothing between them, so the space that ends each piece keeps words
// apart: without it "name " and "register_listener" would fuse into one name. The two strings of a
// row are tied only by spelling, so a command renamed in the first needs its hyphenated form
// changed in the second too. The "core" row has no commands and so yields no permissions, only a
// bundle that gathers other groups' defaults.
constexpr GroupDescription kGroups[] = {
    // clang-format off
    {"core",
     "",
     "core:path:default core:event:default core:window:default core:webview:default "
     "core:app:default core:image:default core:resources:default core:menu:default "
     "core:tray:default "},
    {"core:app",
     "app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers "
     "identifier name register_listener remove_data_store remove_listener set_app_theme "
     "set_dock_visibility shell_version version ",
     "allow-version allow-name allow-shell-version allow-identifier allow-bundle-type "
     "allow-register-listener allow-remove-listener "},
    {"core:event",
     "emit emit_to listen unlisten ",
     "allow-listen allow-unlisten allow-emit allow-emit-to "},
    {"core:image",
     "from_bytes from_path new rgba size ",
     "allow-new allow-from-bytes allow-from-path allow-rgba allow-size "},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove "
     "remove_at set_accelerator set_as_app_menu set_as_help_menu_for_nsapp "
     "set_as_window_menu set_as_windows_menu_for_nsapp set_checked set_enabled set_icon "
     "set_text text ",
     "allow-new allow-append allow-prepend allow-insert allow-remove allow-remove-at "
     "allow-items allow-get allow-popup allow-create-default allow-set-as-app-menu "
     "allow-set-as-window-menu allow-text allow-set-text allow-is-enabled allow-set-enabled "
     "allow-set-accelerator allow-set-as-windows-menu-for-nsapp "
     "allow-set-as-help-menu-for-nsapp allow-is-checked allow-set-checked allow-set-icon "},
    {"core:path",
     "basename dirname extname is_absolute join normalize resolve resolve_directory ",
     "allow-resolve-directory allow-resolve allow-normalize allow-join allow-dirname "
     "allow-extname allow-basename allow-is-absolute "},
    {"core:resources",
     "close ",
     "allow-close "},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu "
     "set_show_menu_on_left_click set_temp_dir_path set_title set_tooltip set_visible ",
     "allow-new allow-get-by-id allow-remove-by-id allow-set-icon allow-set-menu "
     "allow-set-tooltip allow-set-title allow-set-visible allow-set-temp-dir-path "
     "allow-set-icon-as-template allow-set-show-menu-on-left-click "},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize "
     "set_webview_background_color set_webview_focus set_webview_position set_webview_size "
     "set_webview_zoom webview_close webview_hide webview_position webview_show "
     "webview_size ",
     "allow-get-all-webviews allow-webview-position allow-webview-size "
     "allow-internal-toggle-devtools "},
    {"core:window",
     "available_monitors center close create current_monitor cursor_position destroy "
     "get_all_windows hide inner_position inner_size internal_toggle_maximize "
     "is_always_on_top is_closable is_decorated is_enabled is_focused is_fullscreen "
     "is_maximizable is_maximized is_minimizable is_minimized is_resizable is_visible "
     "maximize minimize monitor_from_point outer_position outer_size primary_monitor "
     "request_user_attention scale_factor set_always_on_bottom set_always_on_top "
     "set_background_color set_badge_count set_badge_label set_closable "
     "set_content_protected set_cursor_grab set_cursor_icon set_cursor_position "
     "set_cursor_visible set_decorations set_effects set_enabled set_focus set_focusable "
     "set_fullscreen set_icon set_ignore_cursor_events set_max_size set_maximizable "
     "set_min_size set_minimizable set_overlay_icon set_position set_progress_bar "
     "set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints "
     "set_skip_taskbar set_theme set_title set_title_bar_style "
     "set_visible_on_all_workspaces show start_dragging start_resize_dragging theme title "
     "toggle_maximize unmaximize unminimize ",
     "allow-get-all-windows allow-scale-factor allow-inner-position allow-outer-position "
     "allow-inner-size allow-outer-size allow-is-fullscreen allow-is-minimized "
     "allow-is-maximized allow-is-focused allow-is-decorated allow-is-resizable "
     "allow-is-maximizable allow-is-minimizable allow-is-closable allow-is-visible "
     "allow-is-enabled allow-title allow-current-monitor allow-primary-monitor "
     "allow-monitor-from-point allow-available-monitors allow-cursor-position allow-theme "
     "allow-is-always-on-top allow-internal-toggle-maximize "},
    {"log",
     "log ",
     "allow-log "},
    // clang-format on
};

// Cuts at runs of spaces and returns owned copies in text order. Leading, trailing and repeated
// spaces give no empty words, and an empty text gives an empty list.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    const auto start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    const auto end = text.find(' ', start);
    // When no space follows the word, end is npos and the count is far too large, but substr
    // clamps it to the end of the text.
    words.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) break;
    // The space itself stays at the front and is skipped by the next search: "emit emit_to "
    // becomes " emit_to " after the first word.
    text.remove_prefix(end);
  }
  return words;
}

// Permission identifiers use hyphens where commands use underscores, so "emit_to" gives "emit-to"
// and then "allow-emit-to".
std::string hyphenated(std::string_view command) {
  std::string text(command);
  for (char& c : text) {
    if (c == '_') c = '-';
  }
  return text;
}

}  // namespace

PermissionCatalogue build_permission_catalogue() {
  PermissionCatalogue catalogue;
  for (const GroupDescription& description : kGroups) {
    PermissionGroup group;
    for (const std::string& command : split_words(description.commands)) {
      Permission allow;
      allow.identifier = "allow-" + hyphenated(command);
      // The command keeps its underscores here; only the identifier is hyphenated.
      allow.commands_allow.push_back(command);
      Permission deny;
      deny.identifier = "deny-" + hyphenated(command);
      deny.commands_deny.push_back(command);
      // std::move is only a cast, so the identifier is still intact when it is passed as the key.
      group.permission_map.emplace(allow.identifier, std::move(allow));
      group.permission_map.emplace(deny.identifier, std::move(deny));
    }
    // The members are stored as plain text and are not looked up here, so a misspelt one would
    // pass this point unnoticed.
    group.default_bundle = PermissionBundle{"default", "", split_words(description.default_members)};
    catalogue.emplace(std::string(description.key), std::move(group));
  }
  return catalogue;
}

}  // namespace orlith
