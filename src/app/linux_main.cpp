// The Linux desktop shell: the whole shell in a GTK window with a WebKitGTK web view.
#include <cstdio>
#include <cstdlib>

#include "app/application.hpp"
#include "config/site.hpp"
#include "platform/gtk/gtk_platform.hpp"

int main() {
  auto desktop = orlith::gtk::GtkPlatform::create(orlith::gtk::GtkPlatformOptions::for_site(
      orlith::app_host(), orlith::app_host_extra_certificate()));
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
