// The Linux desktop shell: the whole shell in a GTK window with a WebKitGTK web view.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/application.hpp"
#include "config/site.hpp"
#include "platform/gtk/gtk_platform.hpp"

namespace {

// The certificate is accepted for the host's name whatever the port.
std::string host_name(std::string_view host) {
  return std::string(host.substr(0, host.find(':')));
}

}  // namespace

int main() {
  orlith::gtk::GtkPlatformOptions options;
  if (auto certificate = orlith::app_host_extra_certificate()) {
    options.trusted_certificate_pem = std::string(*certificate);
    options.trusted_certificate_host = host_name(orlith::app_host());
  }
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
