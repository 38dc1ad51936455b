// The Linux desktop shell: the whole shell in a GTK window with a WebKitGTK web view.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/application.hpp"
#include "config/shell_config.hpp"
#include "config/site.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main() {
  auto options = orlith::gtk::GtkPlatformOptions::for_site(orlith::app_host(),
                                                           orlith::app_host_extra_certificate());
  // The windows carry the application's identifier, the name of its installed desktop entry. A
  // configuration that does not build is reported by the shell's own start-up below.
  if (auto config = orlith::build_shell_config()) options.desktop_id = config->identifier;
  auto desktop = orlith::gtk::GtkPlatform::create(std::move(options));
  if (!desktop) {
    std::fprintf(stderr, "error while running application: %s\n", desktop.error().message.c_str());
    return 101;
  }
  const int status = orlith::run_shell((*desktop)->platform());
  std::fflush(stdout);
  // The process ends from the loop's exit path; windows and web views are not torn down one
  // by one, as the headless host does too.
  std::_Exit(status);
}
