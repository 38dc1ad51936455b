#pragma once
// The options the shell creates a web engine environment with: the browser arguments and the
// oldest runtime it accepts. The loader reads them through this COM object.
#include <WebView2.h>

#include <string>

#include "platform/win32/com_object.hpp"
#include "platform/win32/com_ptr.hpp"

namespace orlith::win32 {

class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  static ComPtr<ICoreWebView2EnvironmentOptions> create(const std::string& browser_arguments);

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
  // The later option interfaces stay unanswered: the runtime's defaults apply to them.
  bool answers(REFIID id) const override { return IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions); }

  std::wstring m_browser_arguments;
  std::wstring m_language;  // empty: the system's
  std::wstring m_target_version;
  BOOL m_single_sign_on = FALSE;
};

}  // namespace orlith::win32
