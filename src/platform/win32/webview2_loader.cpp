/*
 * Loads the WebView2 loader DLL, resolves its two entry points into a plain struct of function
 * pointers, and asks one of them for the runtime version. `load_from` succeeds only with both
 * pointers set; a default-built loader reports no runtime.
 */
#include "platform/win32/webview2_loader.hpp"

#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {

Result<WebView2Loader> WebView2Loader::load_from(const std::string& folder) {
  const std::wstring path = to_wide(folder + "\\WebView2Loader.dll");
  // Only the copy beside the executable: the search path is not consulted for it.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return fail("could not load " + to_utf8(path) + ": " + system_error_text(GetLastError()));
  WebView2Loader loader;
  loader.create_environment = reinterpret_cast<CreateEnvironment>(
      reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  loader.available_version = reinterpret_cast<AvailableVersion>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!loader.create_environment || !loader.available_version) {
    FreeLibrary(module);
    return fail(to_utf8(path) + " lacks the loader's entry points");
  }
  // The module handle is not kept: the DLL stays loaded, so the copied pointers remain callable.
  return loader;
}

std::optional<std::string> WebView2Loader::runtime_version() const {
  if (!available_version) return std::nullopt;
  LPWSTR version = nullptr;
  const HRESULT result = available_version(nullptr, &version);
  std::optional<std::string> text;
  // An empty version text counts as no runtime.
  if (SUCCEEDED(result) && version && *version) text = to_utf8(version);
  // Freed even when the call failed.
  if (version) CoTaskMemFree(version);
  return text;
}

}  // namespace orlith::win32
