// The Windows executable: the whole shell in a Win32 window. A GUI program with wide-character
// entry; it reads no command line.
#include "app/application.hpp"
#include "config/site.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_platform.hpp"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  auto desktop = orlith::win32::Win32Platform::create(
      orlith::win32::Win32PlatformOptions::for_site(orlith::app_host_extra_certificate_spki()));
  if (!desktop) {
    orlith::win32::write_standard_error_line("error while running application: " + desktop.error().message);
    ExitProcess(101);
  }
  const int status = orlith::run_shell((*desktop)->platform());
  // The process ends from the loop's exit path; windows and web views are not torn down one
  // by one.
  ExitProcess(static_cast<UINT>(status));
}
