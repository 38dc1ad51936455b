/*
 * Holds the values the WebView2 loader reads while it creates an environment. `create` fills in
 * the browser arguments and the oldest accepted runtime; the getters then hand out copies in COM
 * task memory, and the setters replace the stored values.
 */
#include "platform/win32/wv2_environment_options.hpp"

#include "platform/web_engine.hpp"
#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"

namespace orlith::win32 {

ComPtr<ICoreWebView2EnvironmentOptions> EnvironmentOptions::create(const std::string& browser_arguments) {
  // The constructor is private, so objects are made here and leave already wrapped in a counted
  // pointer.
  auto* options = new EnvironmentOptions();
  options->m_browser_arguments = to_wide(browser_arguments);
  // The loader then skips runtimes older than the shell accepts, and takes newer ones.
  options->m_target_version = to_wide(kMinimumRuntimeVersion);
  return ComPtr<ICoreWebView2EnvironmentOptions>::adopt(options);
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return copy_to_task_memory(m_browser_arguments, value);
}

HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  // Null would be undefined behaviour for a wstring assignment, so it is taken as the empty text;
  // the other text setters do the same.
  m_browser_arguments = value ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return copy_to_task_memory(m_language, value); }

HRESULT EnvironmentOptions::put_Language(LPCWSTR value) {
  m_language = value ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return copy_to_task_memory(m_target_version, value);
}

HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  m_target_version = value ? value : L"";
  return S_OK;
}

HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  // This getter writes through the pointer itself, so it checks for null first; the text getters
  // pass theirs on to the copy helper.
  if (!allow) return E_POINTER;
  *allow = m_single_sign_on;
  return S_OK;
}

HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  m_single_sign_on = allow;
  return S_OK;
}

}  // namespace orlith::win32
