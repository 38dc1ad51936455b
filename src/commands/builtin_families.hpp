#pragma once
// The built-in command families, one factory each, registered at start-up in this order:
// path, event, window, webview, app, resources, image, menu, then the channel pseudo-family.
#include <memory>

#include "commands/command_family.hpp"
#include "commands/shell_services.hpp"

namespace orlith {

std::unique_ptr<CommandFamily> make_path_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_event_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_window_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_webview_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_app_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_resources_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_image_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_menu_family(ShellServices& services);
std::unique_ptr<CommandFamily> make_channel_family(ShellServices& services);

}  // namespace orlith
