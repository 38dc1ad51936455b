#pragma once
// The menu a page gets from create_default: File, Edit, Window and Help with the platform's
// standard actions. It is attached to nothing until the page says where it goes.
#include <memory>

#include "commands/family_context.hpp"
#include "commands/menu/menu_object.hpp"

namespace orlith {

// The ids of the Window and Help submenus, by which platforms find their own additions a place.
inline constexpr std::string_view kWindowMenuId = "__shell_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__shell_help_menu__";

// The About dialog's metadata: the application's name and version, and the packaging settings'
// copyright and publisher (as the one author) where they are configured.
AboutMetadata default_about_metadata(const FamilyContext& context);

std::shared_ptr<MenuObject> build_default_menu(const FamilyContext& context);

}  // namespace orlith
