#pragma once
// The WebView2 loader's entry points, the one seam between the shell and the installed web
// engine runtime. The loader DLL ships beside the executable and is loaded at run time; tests
// hand in entry points of their own.
#include <WebView2.h>

#include <optional>
#include <string>

#include "base/error.hpp"
#include "platform/win32/windows_api.hpp"

namespace orlith::win32 {

struct WebView2Loader {
  using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, PCWSTR user_data_folder,
                                                      ICoreWebView2EnvironmentOptions* options,
                                                      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done);
  using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_folder, LPWSTR* version);

  CreateEnvironment create_environment = nullptr;
  AvailableVersion available_version = nullptr;

  // WebView2Loader.dll from `folder` (the executable's); fails when it is missing or lacks an
  // entry point, which the shell treats as no runtime.
  static Result<WebView2Loader> load_from(const std::string& folder);

  // The version text of the runtime the loader finds, or none when there is none (the loader
  // answers "file not found" then).
  std::optional<std::string> runtime_version() const;
};

}  // namespace orlith::win32
