/*
 * Decides between light and dark in two steps: the inputs are gathered from the system first, then
 * judged by a function that depends on nothing else. An input that cannot be read keeps its
 * default, and none of the defaults can turn the answer dark.
 */
#include "platform/win32/win32_theme.hpp"

#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {
namespace {

constexpr std::uint32_t kFirstDarkModeBuild = 17763;

std::uint32_t system_build() {
  // GetVersionEx answers what the manifest claims; the kernel's own call tells the truth.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  static const auto get_version = system_function_as<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // Build 0 lies below the first dark mode build, so an unknown version leads to the light theme.
  if (!get_version || get_version(&info) != 0) return 0;
  return info.dwBuildNumber;
}

}  // namespace

SystemTheme theme_from(const ThemeInputs& inputs) {
  if (inputs.build < kFirstDarkModeBuild || inputs.high_contrast) return SystemTheme::Light;
  // An optional without a value never equals 0, so a setting that is absent gives light, as does
  // any value but 0.
  return inputs.apps_use_light_theme == 0u ? SystemTheme::Dark : SystemTheme::Light;
}

ThemeInputs current_theme_inputs() {
  ThemeInputs inputs;
  inputs.build = system_build();
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS)
    inputs.apps_use_light_theme = value;
  HIGHCONTRASTW contrast{};
  // The system reads the structure's size from this field, so it has to be set before the call.
  contrast.cbSize = sizeof contrast;
  if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0))
    inputs.high_contrast = (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
  return inputs;
}

}  // namespace orlith::win32
