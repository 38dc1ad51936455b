// The arguments of the test runtime's events other than requests: navigations, new documents,
// messages, process failures and key presses.
#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime_objects.hpp"

namespace orlith::win32::testing::chromium {
namespace {

// The id by which a host can match the starting, loading and completed events of one navigation.
// An event without the field yields 0; a field that is not a number makes value() throw.
UINT64 navigation_of(const Json& event) { return event.value("navigation", std::uint64_t{0}); }

// Lets the host inspect a navigation and veto it. The verdict lives in a flag shared with whoever
// built the arguments, so it can be read after the handlers have run without asking this object.
class NavigationStartingArgs final : public Object<Stub<ICoreWebView2NavigationStartingEventArgs>> {
 public:
  // Everything needed is copied out of the event here, so the arguments stay valid after the JSON
  // message is gone.
  NavigationStartingArgs(const Json& event, std::shared_ptr<bool> cancel)
      : m_uri(to_wide(event.value("url", ""))), m_user_initiated(event.value("user_initiated", false)),
        m_redirected(event.value("redirected", false)), m_id(navigation_of(event)), m_cancel(std::move(cancel)) {}

  // By COM convention the receiver owns the returned text and frees it with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return copy_to_task_memory(m_uri, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return detail::answer(value, detail::as_bool(m_user_initiated));
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return detail::answer(value, detail::as_bool(m_redirected));
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return detail::answer(cancel, detail::as_bool(*m_cancel)); }
  // Writes through to the shared flag. The last call wins, so a later handler can take back an
  // earlier cancellation by passing FALSE.
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    *m_cancel = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return detail::answer(id, m_id); }

 private:
  // Being private, the destructor keeps code outside from deleting the object directly or placing
  // it on the stack; the base class ends its life through the virtual destructor.
  ~NavigationStartingArgs() override = default;

  std::wstring m_uri;
  bool m_user_initiated;
  bool m_redirected;
  UINT64 m_id;
  // Shared with the creator of the arguments, and dereferenced without a check, so it must not be
  // null.
  std::shared_ptr<bool> m_cancel;
};

class ContentLoadingArgs final : public Object<Stub<ICoreWebView2ContentLoadingEventArgs>> {
 public:
  explicit ContentLoadingArgs(const Json& event)
      : m_error_page(event.value("error_page", false)), m_id(navigation_of(event)) {}

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    return detail::answer(value, detail::as_bool(m_error_page));
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return detail::answer(id, m_id); }

 private:
  ~ContentLoadingArgs() override = default;

  bool m_error_page;
  UINT64 m_id;
};

// Turns the driver's name for a failure into the WebView2 status. The match is exact and
// case-sensitive: "timeout" gives TIMEOUT, while "Timeout" or an empty name gives UNKNOWN.
COREWEBVIEW2_WEB_ERROR_STATUS error_status(const std::string& name) {
  static const std::pair<const char*, COREWEBVIEW2_WEB_ERROR_STATUS> known[] = {
      {"operation_canceled", COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED},
      {"connection_refused", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED},
      {"connection_aborted", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED},
      {"connection_reset", COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET},
      {"disconnected", COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED},
      {"cannot_connect", COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT},
      {"host_name_not_resolved", COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED},
      {"timeout", COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT},
      {"certificate_is_invalid", COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID},
      {"server_unreachable", COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE},
      {"unexpected_error", COREWEBVIEW2_WEB_ERROR_STATUS_UNEXPECTED_ERROR},
  };
  for (const auto& [text, status] : known)
    if (name == text) return status;
  return COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
}

class NavigationCompletedArgs final : public Object<Stub<ICoreWebView2NavigationCompletedEventArgs>> {
 public:
  // A missing "success" counts as success. For example, {"navigation": 7} reports success for
  // navigation 7, and {"success": false, "status": "timeout"} reports a failure with the TIMEOUT
  // status.
  explicit NavigationCompletedArgs(const Json& event)
      : m_success(event.value("success", true)), m_status(error_status(event.value("status", ""))),
        m_id(navigation_of(event)) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    return detail::answer(success, detail::as_bool(m_success));
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    // The stored status is reported only for a failed navigation, so a status sent along with a
    // success does not reach the host.
    return detail::answer(status, m_success ? COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN : m_status);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return detail::answer(id, m_id); }

 private:
  ~NavigationCompletedArgs() override = default;

  bool m_success;
  COREWEBVIEW2_WEB_ERROR_STATUS m_status;
  UINT64 m_id;
};

class SourceChangedArgs final : public Object<Stub<ICoreWebView2SourceChangedEventArgs>> {
 public:
  // The answer is fixed: the address changed within the same document, as it does when a page
  // jumps to a fragment. That is why this class needs no event to be built from.
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override { return detail::answer(value, FALSE); }

 private:
  ~SourceChangedArgs() override = default;
};

class WebMessageArgs final : public Object<Stub<ICoreWebView2WebMessageReceivedEventArgs>> {
 public:
  // Without a "json" field the message becomes the text null, which is itself valid JSON for the
  // host to parse.
  explicit WebMessageArgs(const Json& event)
      : m_source(to_wide(event.value("source", ""))), m_json(to_wide(event.value("json", "null"))) {
    // The type is checked before get, which would throw for a number or an object. An empty string
    // still sets m_text, so it is told apart from a message that was no string at all.
    if (event.contains("string") && event["string"].is_string()) m_text = to_wide(event["string"].get<std::string>());
  }

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return copy_to_task_memory(m_source, source); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override { return copy_to_task_memory(m_json, json); }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    // This check comes first, so its E_POINTER takes precedence over the answer about the kind of
    // message.
    if (!detail::clear_outs(text)) return E_POINTER;
    if (!m_text) return E_INVALIDARG;  // the page posted something other than a string
    return copy_to_task_memory(*m_text, text);
  }

 private:
  ~WebMessageArgs() override = default;

  std::wstring m_source;
  std::wstring m_json;
  // Empty when the page posted something other than a string; get_WebMessageAsJson still works in
  // that case.
  std::optional<std::wstring> m_text;
};

class ProcessFailedArgs final : public Object<Stub<ICoreWebView2ProcessFailedEventArgs>> {
 public:
  // The kind arrives already translated into the WebView2 enumeration; no driver text is
  // interpreted here.
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : m_kind(kind) {}

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return detail::answer(kind, m_kind);
  }

 private:
  ~ProcessFailedArgs() override = default;

  COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
};

// Describes one key press with the data of a Windows key message. As with a cancelled navigation,
// the host's answer goes into a flag shared with the creator, who can then decide whether the key
// goes on to the page.
class AcceleratorKeyArgs final : public Object<Stub<ICoreWebView2AcceleratorKeyPressedEventArgs>> {
 public:
  AcceleratorKeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM key_data, std::shared_ptr<bool> handled)
      : m_kind(kind), m_virtual_key(virtual_key), m_key_data(key_data), m_handled(std::move(handled)) {}

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    return detail::answer(kind, m_kind);
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtual_key) override { return detail::answer(virtual_key, m_virtual_key); }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* key_data) override {
    // LPARAM has 64 bits in a 64-bit process, but the data of a key message fills only the low 32,
    // so the narrowing loses nothing.
    return detail::answer(key_data, static_cast<INT>(m_key_data));
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    if (!status) return E_POINTER;
    // Unsigned, so that testing and shifting the top bit involves no sign. As an example,
    // 0xC01E0001 splits into repeat count 1, scan code 0x1E, not extended, Alt up, previously down
    // and now released.
    const auto data = static_cast<std::uint32_t>(m_key_data);
    *status = COREWEBVIEW2_PHYSICAL_KEY_STATUS{};
    status->RepeatCount = data & 0xFFFF;
    status->ScanCode = (data >> 16) & 0xFF;
    // Bit 24 marks keys of the extended set, such as the right Ctrl key, which share a scan code
    // with another key.
    status->IsExtendedKey = detail::as_bool(data & (1u << 24));
    // Bit 29 is set while Alt is held down.
    status->IsMenuKeyDown = detail::as_bool(data & (1u << 29));
    // Bit 30 is the state before this message; on a key-down it tells auto-repeat from a first
    // press.
    status->WasKeyDown = detail::as_bool(data & (1u << 30));
    status->IsKeyReleased = detail::as_bool(data & (1u << 31));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return detail::answer(handled, detail::as_bool(*m_handled)); }
  // Any nonzero BOOL is stored as true, so get_Handled does not hand back the caller's exact
  // number.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    *m_handled = handled != FALSE;
    return S_OK;
  }

 private:
  ~AcceleratorKeyArgs() override = default;

  COREWEBVIEW2_KEY_EVENT_KIND m_kind;
  UINT m_virtual_key;
  LPARAM m_key_data;
  std::shared_ptr<bool> m_handled;
};

}  // namespace

// The classes above are local to this file, so these functions are the way for other code to
// create them, and callers see just the COM interface. The caller keeps its own copy of the cancel
// pointer to read the verdict later.
ComPtr<ICoreWebView2NavigationStartingEventArgs> make_navigation_starting_args(const Json& event,
                                                                               std::shared_ptr<bool> cancel) {
  return make_as<ICoreWebView2NavigationStartingEventArgs, NavigationStartingArgs>(event, std::move(cancel));
}
ComPtr<ICoreWebView2ContentLoadingEventArgs> make_content_loading_args(const Json& event) {
  return make_as<ICoreWebView2ContentLoadingEventArgs, ContentLoadingArgs>(event);
}
ComPtr<ICoreWebView2NavigationCompletedEventArgs> make_navigation_completed_args(const Json& event) {
  return make_as<ICoreWebView2NavigationCompletedEventArgs, NavigationCompletedArgs>(event);
}
ComPtr<ICoreWebView2SourceChangedEventArgs> make_source_changed_args() {
  return make_as<ICoreWebView2SourceChangedEventArgs, SourceChangedArgs>();
}
ComPtr<ICoreWebView2WebMessageReceivedEventArgs> make_web_message_args(const Json& event) {
  return make_as<ICoreWebView2WebMessageReceivedEventArgs, WebMessageArgs>(event);
}
ComPtr<ICoreWebView2ProcessFailedEventArgs> make_process_failed_args(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  return make_as<ICoreWebView2ProcessFailedEventArgs, ProcessFailedArgs>(kind);
}
ComPtr<ICoreWebView2AcceleratorKeyPressedEventArgs> make_accelerator_key_args(COREWEBVIEW2_KEY_EVENT_KIND kind,
                                                                              UINT virtual_key, LPARAM key_data,
                                                                              std::shared_ptr<bool> handled) {
  // The flag's pointer is moved into the arguments; a caller that wants the answer has to hold
  // another reference to it.
  return make_as<ICoreWebView2AcceleratorKeyPressedEventArgs, AcceleratorKeyArgs>(kind, virtual_key, key_data, std::move(handled));
}

}  // namespace orlith::win32::testing::chromium
