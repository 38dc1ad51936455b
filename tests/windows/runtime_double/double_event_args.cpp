// The arguments of the events the page side raises: navigations, posted messages, a failed
// process, key presses.
#include "double_objects.hpp"

namespace orlith::win32::testing::detail {
namespace {

// `text` as a JSON string, as JSON.stringify writes it.
std::wstring json_string(const std::wstring& text) {
  std::wstring json = L"\"";
  for (const wchar_t c : text) {
    switch (c) {
      case L'"': json += L"\\\""; break;
      case L'\\': json += L"\\\\"; break;
      case L'\b': json += L"\\b"; break;
      case L'\f': json += L"\\f"; break;
      case L'\n': json += L"\\n"; break;
      case L'\r': json += L"\\r"; break;
      case L'\t': json += L"\\t"; break;
      default:
        if (c < 0x20) {
          constexpr wchar_t digits[] = L"0123456789abcdef";
          json += L"\\u00";
          json += digits[(c >> 4) & 0xF];
          json += digits[c & 0xF];
        } else {
          // Everything else is copied one code unit at a time, so text outside ASCII stays
          // unescaped and a surrogate pair stays together.
          json += c;
        }
    }
  }
  return json + L"\"";
}

}  // namespace

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) { return answer(value, as_bool(m_user_initiated)); }
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) { return answer(value, BOOL{FALSE}); }
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) { return answer(cancel, as_bool(m_cancel)); }
// The last call wins: a later handler that puts FALSE withdraws an earlier cancel.
HRESULT NavigationStartingArgs::put_Cancel(BOOL cancel) {
  m_cancel = cancel != FALSE;
  return S_OK;
}
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) { return answer(id, m_id); }

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* error_page) { return answer(error_page, BOOL{FALSE}); }
HRESULT ContentLoadingArgs::get_NavigationId(UINT64* id) { return answer(id, m_id); }

// Success is fixed, and so is the status below, since the object keeps nothing but the
// navigation's id.
HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* success) { return answer(success, BOOL{TRUE}); }
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
  return answer(status, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
}
HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) { return answer(id, m_id); }

HRESULT WebMessageArgs::get_WebMessageAsJson(LPWSTR* json) {
  // The double's stand-in for any value that is no string is an empty object.
  return copy_to_task_memory(m_text ? json_string(*m_text) : std::wstring(L"{}"), json);
}

// Tells an empty string, which succeeds with empty text, from a value that is no string, which
// fails with E_INVALIDARG. The out pointer is nulled first, so the caller has nothing to free
// after that failure.
HRESULT WebMessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
  if (!text) return E_POINTER;
  *text = nullptr;
  if (!m_text) return E_INVALIDARG;
  return copy_to_task_memory(*m_text, text);
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) { return answer(kind, m_kind); }

HRESULT AcceleratorKeyArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) { return answer(kind, m_kind); }
HRESULT AcceleratorKeyArgs::get_VirtualKey(UINT* virtual_key) { return answer(virtual_key, m_virtual_key); }
// The result is negative for a key release, as bit 31 of the message data becomes the sign bit of
// the INT.
HRESULT AcceleratorKeyArgs::get_KeyEventLParam(INT* key_data) {
  // The key message's LPARAM, whose meaningful bits are the low 32.
  return answer(key_data, static_cast<INT>(static_cast<UINT32>(static_cast<ULONG_PTR>(m_key_data) & 0xFFFFFFFFu)));
}
HRESULT AcceleratorKeyArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
  if (!status) return E_POINTER;
  // The fields of a keyboard message's LPARAM (WM_KEYDOWN and its kin).
  const auto bits = static_cast<UINT32>(static_cast<ULONG_PTR>(m_key_data) & 0xFFFFFFFFu);
  // For example 0xC11D0001 gives a repeat count of 1, scan code 0x1D and an extended key, with the
  // menu key up (bit 29 clear), the key down before (bit 30) and now released (bit 31).
  status->RepeatCount = bits & 0xFFFFu;
  status->ScanCode = (bits >> 16) & 0xFFu;
  status->IsExtendedKey = as_bool(((bits >> 24) & 1u) != 0);
  status->IsMenuKeyDown = as_bool(((bits >> 29) & 1u) != 0);
  status->WasKeyDown = as_bool(((bits >> 30) & 1u) != 0);
  status->IsKeyReleased = as_bool(((bits >> 31) & 1u) != 0);
  return S_OK;
}
HRESULT AcceleratorKeyArgs::get_Handled(BOOL* handled) { return answer(handled, as_bool(m_handled)); }
// Any nonzero value counts as handled, and a later FALSE takes it back. The flag is stored as a
// bool, so get_Handled answers exactly TRUE or FALSE.
HRESULT AcceleratorKeyArgs::put_Handled(BOOL handled) {
  m_handled = handled != FALSE;
  return S_OK;
}

}  // namespace orlith::win32::testing::detail
