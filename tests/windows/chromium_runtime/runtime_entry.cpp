// The loader's entry points of the test runtime, and its environments. The shell calls them on
// its UI thread; the environment's creation completes on a later turn of that thread's loop.
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/wide_text.hpp"
#include "runtime_objects.hpp"

namespace orlith::win32::testing::detail {

// The counters the shared COM plumbing keeps; this runtime has no test that reads them.
void count_object(long) {}
void count_handler(long) {}

EventRegistrationToken next_token() {
  static std::atomic<INT64> last{0};
  EventRegistrationToken token{};
  token.value = ++last;
  return token;
}

}  // namespace orlith::win32::testing::detail

namespace orlith::win32::testing::chromium {
namespace {

// What the real loader answers where no runtime is installed.
HRESULT no_runtime() { return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); }

std::wstring channel() {
  const char* name = std::getenv("ORLITH_TEST_RUNTIME_CHANNEL");
  return to_wide(name ? name : "beta");
}

// "156.0.8078.129 beta", as a runtime of a channel other than the stable one names itself.
std::wstring version_text(const RuntimeLink& link) {
  std::wstring text = to_wide(link.browser_version());
  const std::wstring name = channel();
  if (!name.empty() && name != L"stable") text += L" " + name;
  return text;
}

// The four numbers of a version text; the channel's name after them plays no part.
std::vector<long> version_numbers(LPCWSTR text) {
  std::vector<long> numbers;
  std::wistringstream in(text ? text : L"");
  for (long number = 0; in >> number;) {
    numbers.push_back(number);
    if (in.peek() != L'.') break;
    in.get();
  }
  numbers.resize(4, 0);
  return numbers;
}

// The Unix path of a Windows path, through Wine (this runtime runs only there).
std::optional<std::string> unix_path(const std::wstring& path) {
  using Convert = char*(CDECL*)(LPCWSTR);
  static const auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!convert) return std::nullopt;
  char* converted = convert(path.c_str());
  if (!converted) return std::nullopt;
  std::string text = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return text;
}

// Where the runtime keeps a profile when the host names no folder: beside the executable.
std::wstring default_user_data_folder() {
  wchar_t module[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  return std::wstring(module) + L".WebView2";
}

std::wstring browser_arguments(ICoreWebView2EnvironmentOptions* options) {
  if (!options) return {};
  LPWSTR text = nullptr;
  if (FAILED(options->get_AdditionalBrowserArguments(&text))) return {};
  return take_task_memory_text(text);
}

// Driver events go to their view; when the driver is gone, so is every browser it ran.
void route_event(const Json& event) {
  if (event.value("event", "") == "driver_lost") {
    for (auto& view : all_views()) {
      view->on_event(Json{{"event", "process_failed"}, {"kind", "browser_process_exited"}});
      view->close(false);
    }
    return;
  }
  // Events are the driver's; one it wrote wrong is dropped rather than ending the process.
  try {
    if (auto view = find_view(event.value("view", std::int64_t{0}))) view->on_event(event);
  } catch (const std::exception&) {
  }
}

RuntimeLink* link_for_shell() {
  RuntimeLink* link = RuntimeLink::get();
  if (!link) return nullptr;
  static const bool routed = [link] {
    link->set_event_handler(route_event);
    // The first frames can come before the page's window exists: one not painted is
    // acknowledged all the same, or the driver would wait for it for ever.
    link->set_frame_handler([link](const Json& event) {
      if (!ViewWindow::deliver_frame(event))
        link->send(Json{{"op", "frame_ack"}, {"view", event.value("view", std::int64_t{0})}});
    });
    return true;
  }();
  (void)routed;
  return link->connected() ? link : nullptr;
}

}  // namespace

HRESULT EnvironmentObject::CreateCoreWebView2Controller(HWND parent,
                                                        ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  return create_controller(m_link, m_id, parent, handler);
}

HRESULT EnvironmentObject::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                     ICoreWebView2WebResourceResponse** response) {
  if (in_input_sync_call()) return RPC_E_CANTCALLOUT_ININPUTSYNCCALL;
  if (!detail::clear_outs(response)) return E_POINTER;
  return make<ResponseObject>(ComPtr<IStream>::retain(content), status, detail::text_of(reason),
                              detail::text_of(headers))
      .copy_to(response);
}

HRESULT EnvironmentObject::get_BrowserVersionString(LPWSTR* version) {
  return copy_to_task_memory(version_text(m_link), version);
}

}  // namespace orlith::win32::testing::chromium

using namespace orlith::win32;
using namespace orlith::win32::testing;

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  (void)browser_folder;  // Chromium is the driver's; no other browser can be chosen
  chromium::RuntimeLink* link = chromium::link_for_shell();
  if (!link) return chromium::no_runtime();
  if (!handler) return E_INVALIDARG;
  const std::wstring folder =
      user_data_folder && *user_data_folder ? std::wstring(user_data_folder) : chromium::default_user_data_folder();
  const auto path = chromium::unix_path(folder);
  if (!path) return E_INVALIDARG;
  auto held = std::make_shared<detail::Held<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>>(handler);
  link->call(chromium::Json{{"op", "environment"},
                            {"user_data_folder", *path},
                            {"browser_arguments", to_utf8(chromium::browser_arguments(options))}},
             [link, held](const chromium::Json& reply) {
               if (!reply.value("ok", false)) {
                 held->get()->Invoke(E_FAIL, nullptr);
                 return;
               }
               auto environment =
                   detail::make<chromium::EnvironmentObject>(*link, reply.value("environment", std::int64_t{0}));
               held->get()->Invoke(S_OK, environment.get());
             });
  return S_OK;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR browser_folder,
                                                                                          LPWSTR* version) {
  (void)browser_folder;
  if (!version) return E_POINTER;
  *version = nullptr;
  chromium::RuntimeLink* link = chromium::link_for_shell();
  if (!link) return chromium::no_runtime();
  return copy_to_task_memory(chromium::version_text(*link), version);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR first, PCWSTR second, int* result) {
  if (!result) return E_POINTER;
  const auto a = chromium::version_numbers(first);
  const auto b = chromium::version_numbers(second);
  *result = a < b ? -1 : a > b ? 1 : 0;
  return S_OK;
}

}  // extern "C"
