#pragma once
// The options the shell creates a web engine environment with: the browser arguments and the
// oldest runtime it accepts. The loader reads them through this COM object.
#include <WebView2.h>

#include <atomic>
#include <string>

#include "platform/win32/com_ptr.hpp"

namespace orlith::win32 {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions {
 public:
  static ComPtr<ICoreWebView2EnvironmentOptions> create(const std::string& browser_arguments);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  EnvironmentOptions() = default;
  ~EnvironmentOptions() = default;

  std::atomic<ULONG> m_references{1};
  std::wstring m_browser_arguments;
  std::wstring m_language;  // empty: the system's
  std::wstring m_target_version;
  BOOL m_single_sign_on = FALSE;
};
#pragma GCC diagnostic pop

// A copy of `text` the caller frees with CoTaskMemFree, as COM hands out strings.
HRESULT copy_to_task_memory(const std::wstring& text, LPWSTR* out);

}  // namespace orlith::win32
