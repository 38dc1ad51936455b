// The test runtime itself, through the SDK's interfaces as a host calls them: each rule of the
// real runtime that it models where Chromium alone would differ. Runs under Wine beside the
// runtime's WebView2Loader.dll, with its driver at ORLITH_TEST_RUNTIME; pages are served through
// the runtime's own request event, and ORLITH_TEST_NETWORK_URL names a loopback server of the
// test's that records what reaches the network.
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/com_object.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/task_memory_text.hpp"
#include "platform/win32/webview2_loader.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_os.hpp"

#include <shlwapi.h>

namespace orlith::win32 {
namespace {

// A handler object of the host's: Invoke runs `body`.
template <class Interface, class... Args>
class Callback final : public ComObject<Interface> {
 public:
  // The id is kept as a reference, so it has to outlive the object; the callers here pass the IID_
  // constants, which last as long as the program.
  Callback(const IID& id, std::function<HRESULT(Args...)> body) : m_id(id), m_body(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return m_body(args...); }

 private:
  bool answers(REFIID id) const override { return IsEqualIID(id, m_id); }
  const IID& m_id;
  std::function<HRESULT(Args...)> m_body;
};

// The type_identity_t wrapper keeps `body` out of template deduction. The caller spells out
// Interface and Args, and a plain lambda then converts to the std::function; without the wrapper
// the compiler would try to deduce Args from the lambda and fail.
template <class Interface, class... Args>
ComPtr<Interface> callback(const IID& id, std::type_identity_t<std::function<HRESULT(Args...)>> body) {
  return ComPtr<Interface>::adopt(new Callback<Interface, Args...>(id, std::move(body)));
}

// Runs the thread's messages until `done`, for at most `milliseconds`.
bool pump_until(const std::function<bool()>& done, DWORD milliseconds = 30000) {
  // The condition is tested before the clock, so one that already holds returns true without
  // running a message, and one that comes true late still counts if it is seen before the next
  // look at the deadline. A false result means the time ran out.
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  MSG message;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Sleeps until a message arrives or 10 ms pass. The short limit means a condition that changes
    // without a message is still tested again soon, and the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

// A null result becomes an empty string, so evaluate() can pass on whatever the handler was given.
std::string text_of(LPCWSTR text) { return text ? to_utf8(text) : std::string(); }

std::string header(ICoreWebView2HttpRequestHeaders* headers, const wchar_t* name) {
  LPWSTR value = nullptr;
  // A header that cannot be read gives an empty string, which is how a request without an Origin
  // shows up in SeenRequest.
  if (FAILED(headers->GetHeader(name, &value))) return {};
  return take_task_memory_utf8(value);
}

std::string read_all(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  char chunk[4096];
  // A request without a body has no stream and has already returned empty. Otherwise chunks are
  // appended until a read fails or gives 0 bytes: the body "hello" comes as one read of 5 bytes
  // and then one of 0, which ends the loop.
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &read)) && read > 0) bytes.append(chunk, read);
  return bytes;
}

// What a request of the page looked like when it reached the host.
struct SeenRequest {
  std::string method;
  std::string url;
  // Empty when the request carried no Origin header.
  std::string origin;
  std::string body;
};

// The fixture gives each test its own window, profile folder, environment, controller and web
// view, while the loader is shared by the suite. A test fills m_pages, adds its listeners and then
// calls load(), since a handler added after the navigation would miss its events.
class RuntimeRules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto loaded = WebView2Loader::load_from(executable_dir());
    ASSERT_TRUE(loaded) << loaded.error().message;
    // Loaded once for the suite; SetUp of each test makes a new environment from it.
    s_loader = new WebView2Loader(*loaded);
  }

  static std::string executable_dir() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder = path;
    // Cuts the path at its last backslash, so C:\tests\rules.exe gives C:\tests, the folder the
    // loader's DLL is looked for in.
    return to_utf8(folder.substr(0, folder.find_last_of(L'\\')));
  }

  void SetUp() override {
    // STATIC is a class the system registers itself, so the test needs no window class of its own.
    // The window is the parent of the view and has to exist before create() asks for a controller.
    m_window = CreateWindowExW(0, L"STATIC", L"runtime rules", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(m_window);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id and the test's name keep profiles apart, so neither another test nor another
    // run at the same time shares browser state with this one.
    m_profile = std::wstring(temp) + L"orlith-runtime-rules-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                to_wide(::testing::UnitTest::GetInstance()->current_test_info()->name());
    create();
  }

  void TearDown() override {
    // The controller is missing when set-up stopped early. Close comes first, while the parent
    // window still exists, and the window goes last because the view's own window is a child of
    // it.
    if (m_controller) m_controller->Close();
    m_webview.reset();
    m_controller.reset();
    m_environment.reset();
    DestroyWindow(m_window);
  }

  // Both creation calls return at once and report through a handler, so each is followed by a pump
  // that waits for `done`. The environment has to be there before the controller can be asked for,
  // and the controller before its web view.
  void create() {
    bool done = false;
    // Starts as a failure code, so the check below cannot pass unless the handler has stored a
    // result.
    HRESULT result = E_PENDING;
    auto made = callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
        IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
        [&](HRESULT got, ICoreWebView2Environment* environment) {
          result = got;
          // The pointer is lent for the length of the call, so the fixture takes a reference of
          // its own.
          m_environment = ComPtr<ICoreWebView2Environment>::retain(environment);
          done = true;
          return S_OK;
        });
    ASSERT_EQ(s_loader->create_environment(nullptr, m_profile.c_str(), nullptr, made.get()), S_OK);
    ASSERT_TRUE(pump_until([&] { return done; }));
    ASSERT_EQ(result, S_OK);
    // The flag is used again for the second step; left true, it would end the next wait before the
    // controller had arrived.
    done = false;
    auto controlled = callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
        [&](HRESULT got, ICoreWebView2Controller* controller) {
          result = got;
          m_controller = ComPtr<ICoreWebView2Controller>::retain(controller);
          done = true;
          return S_OK;
        });
    ASSERT_EQ(m_environment->CreateCoreWebView2Controller(m_window, controlled.get()), S_OK);
    ASSERT_TRUE(pump_until([&] { return done; }));
    ASSERT_EQ(result, S_OK);
    ASSERT_EQ(m_controller->get_CoreWebView2(m_webview.put()), S_OK);
    RECT area{0, 0, 800, 600};
    m_controller->put_Bounds(area);
    // The filter and handler are in place before the test body runs, so the first navigation is
    // already served from m_pages.
    serve_pages();
  }

  // Pages of https://runtime.test/ come from `m_pages`; every request the filter matches is seen.
  void serve_pages() {
    // The pattern covers this one host. A test that uses another, such as api.runtime.test or the
    // loopback server, has to add its own filter or the handler is not told of those requests.
    ASSERT_EQ(m_webview->AddWebResourceRequestedFilter(L"https://runtime.test/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
              S_OK);
    auto handler = callback<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                            ICoreWebView2WebResourceRequestedEventArgs*>(
        IID_ICoreWebView2WebResourceRequestedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          ComPtr<ICoreWebView2WebResourceRequest> request;
          args->get_Request(request.put());
          SeenRequest seen;
          // One variable serves both getters, so each string is taken out of it before the next
          // call writes to it.
          LPWSTR text = nullptr;
          request->get_Method(&text);
          seen.method = take_task_memory_utf8(text);
          request->get_Uri(&text);
          seen.url = take_task_memory_utf8(text);
          ComPtr<ICoreWebView2HttpRequestHeaders> headers;
          request->get_Headers(headers.put());
          seen.origin = header(headers.get(), L"Origin");
          ComPtr<IStream> body;
          request->get_Content(body.put());
          seen.body = read_all(body.get());
          // Recorded before anything answers it, so m_requests holds the requests in the order
          // they arrived, including those left without a response.
          m_requests.push_back(seen);
          // The test's hook goes first. True means it has dealt with the request, and m_pages is
          // not consulted; false lets the lookup below go ahead.
          if (m_on_request && m_on_request(args, seen)) return S_OK;
          // The key is the whole URL with its query: /top?x=1 needs an entry of its own and is not
          // found under /top. A URL without an entry leaves the handler with no response set.
          const auto page = m_pages.find(seen.url);
          if (page != m_pages.end()) respond(args, 200, "Content-Type: text/html", page->second);
          return S_OK;
        });
    EventRegistrationToken token{};
    ASSERT_EQ(m_webview->add_WebResourceRequested(handler.get(), &token), S_OK);
  }

  // `headers` is raw header text, one "Name: value" per line, with CRLF between lines and none
  // needed after the last.
  void respond(ICoreWebView2WebResourceRequestedEventArgs* args, int status, const std::string& headers,
               const std::string& body) {
    // SHCreateMemStream copies the bytes, so `body` may go away once this returns, and it hands
    // back a stream with one reference, which adopt takes over.
    ComPtr<IStream> stream = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
    ComPtr<ICoreWebView2WebResourceResponse> response;
    ASSERT_EQ(m_environment->CreateWebResourceResponse(stream.get(), status, L"OK", to_wide(headers).c_str(),
                                                       response.put()),
              S_OK);
    ASSERT_EQ(args->put_Response(response.get()), S_OK);
  }

  // `add` is one of the web view's add_ methods, passed as a member pointer, so one helper serves
  // each event of that shape. The controller's key event is registered by hand because it belongs
  // to another interface.
  template <class Handler, class Args>
  void listen(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*), const IID& id,
              std::type_identity_t<std::function<HRESULT(ICoreWebView2*, Args*)>> body) {
    auto handler = callback<Handler, ICoreWebView2*, Args*>(id, std::move(body));
    EventRegistrationToken token{};
    ASSERT_EQ((m_webview.get()->*add)(handler.get(), &token), S_OK);
  }

  // Navigates and waits for the navigation's completion.
  void load(const std::string& url) {
    int completed = 0;
    listen<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
        &ICoreWebView2::add_NavigationCompleted, IID_ICoreWebView2NavigationCompletedEventHandler,
        [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
          // Completion is counted whether or not the navigation succeeded; a test that cares about
          // the outcome has to look at IsSuccess itself.
          ++completed;
          return S_OK;
        });
    ASSERT_EQ(m_webview->Navigate(to_wide(url).c_str()), S_OK);
    ASSERT_TRUE(pump_until([&] { return completed > 0; })) << "no NavigationCompleted for " << url;
  }

  // The script's value as JSON text, as ExecuteScript reports it.
  std::string evaluate(const std::string& script) {
    // A string keeps its JSON quotes: location.pathname on /one comes back as "/one" with the
    // quotes included, which is why the expected values in the tests contain escaped ones.
    bool done = false;
    std::string json;
    auto handler = callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
        IID_ICoreWebView2ExecuteScriptCompletedHandler, [&](HRESULT, LPCWSTR result) {
          json = text_of(result);
          done = true;
          return S_OK;
        });
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
    // function has to return one.
    EXPECT_EQ(m_webview->ExecuteScript(to_wide(script).c_str(), handler.get()), S_OK);
    EXPECT_TRUE(pump_until([&] { return done; }));
    return json;
  }

  // Waits until the page's script `condition` is true.
  bool page_until(const std::string& condition) {
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (GetTickCount64() < deadline) {
      // The double negation turns whatever the condition yields into true or false, so one
      // comparison is enough: 'answered hello' becomes true and undefined becomes false. A
      // condition that throws is reported as null and counts as not yet true.
      if (evaluate("!!(" + condition + ")") == "true") return true;
      // A condition that stays false makes this a 100 ms pause in which messages still run. A
      // plain sleep would hold up the events the page may be waiting for.
      pump_until([] { return false; }, 100);
    }
    return false;
  }

  // The kinds of ProcessFailed the web view raises from now on.
  const std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND>& process_failures() {
    // Has to be called before the failure is provoked. The result refers to m_failures, so the
    // caller sees kinds that are added later. A second call would add a second handler and record
    // each failure twice.
    listen<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2ProcessFailedEventArgs>(
        &ICoreWebView2::add_ProcessFailed, IID_ICoreWebView2ProcessFailedEventHandler,
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
          COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
          args->get_ProcessFailedKind(&kind);
          m_failures.push_back(kind);
          return S_OK;
        });
    return m_failures;
  }

  // Found by its window class among the parent's children, so a test can post key messages
  // straight to it. Null when there is no such child.
  HWND view_window() const { return FindWindowExW(m_window, nullptr, L"OrlithTestRuntimeView", nullptr); }

  static inline WebView2Loader* s_loader = nullptr;
  HWND m_window = nullptr;
  std::wstring m_profile;
  ComPtr<ICoreWebView2Environment> m_environment;
  ComPtr<ICoreWebView2Controller> m_controller;
  ComPtr<ICoreWebView2> m_webview;
  // Page HTML by full URL, query included.
  std::map<std::string, std::string> m_pages;
  std::vector<SeenRequest> m_requests;
  std::vector<COREWEBVIEW2_PROCESS_FAILED_KIND> m_failures;
  // Returns true when it has taken charge of the request, whether it answered it or deferred it.
  std::function<bool(ICoreWebView2WebResourceRequestedEventArgs*, const SeenRequest&)> m_on_request;
};

TEST_F(RuntimeRules, TheVersionNamesItsChannelAndComparesWithoutIt) {
  const auto version = s_loader->runtime_version();
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->ends_with(" beta")) << *version;
  using Compare = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, int*);
  // The cast passes through void* because compilers warn about turning GetProcAddress's result
  // straight into an unrelated function type.
  const auto compare = reinterpret_cast<Compare>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"WebView2Loader.dll"), "CompareBrowserVersions")));
  ASSERT_TRUE(compare);
  // 2 is none of the values the comparison gives (-1, 0 or 1), so a call that left it untouched
  // would fail the check.
  int order = 2;
  ASSERT_EQ(compare(to_wide(*version).c_str(), L"86.0.616.0", &order), S_OK);
  EXPECT_EQ(order, 1);
  // The numbers are equal and just one side names a channel, so 0 shows that the channel takes no
  // part in the comparison.
  ASSERT_EQ(compare(L"120.0.2210.55 beta", L"120.0.2210.55", &order), S_OK);
  EXPECT_EQ(order, 0);
}

TEST_F(RuntimeRules, DocumentScriptsRunInEveryFrameBeforeThePagesOwn) {
  bool added = false;
  auto confirmed = callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [&](HRESULT result, LPCWSTR) {
        added = SUCCEEDED(result);
        return S_OK;
      });
  // Each document adds its path and the type of pageRan to one list on the top window, which the
  // frame can reach because it has the same origin. The page's own script sets pageRan to 1, so
  // "undefined" proves the added script ran first; run later, it would have recorded "number".
  ASSERT_EQ(m_webview->AddScriptToExecuteOnDocumentCreated(
                L"window.top.__seen = (window.top.__seen || []).concat([location.pathname + ':' + "
                L"(typeof window.pageRan)]);",
                confirmed.get()),
            S_OK);
  // The script has to be confirmed before the navigation starts, or the first document could be
  // made without it.
  ASSERT_TRUE(pump_until([&] { return added; }));
  m_pages["https://runtime.test/top"] =
      "<script>window.pageRan = 1</script><iframe src='/frame'></iframe>";
  m_pages["https://runtime.test/frame"] = "<script>window.pageRan = 1</script>frame";
  load("https://runtime.test/top");
  ASSERT_TRUE(page_until("(window.__seen || []).length >= 2"));
  // Sorted because the order of the two documents is not what is tested.
  EXPECT_EQ(evaluate("window.__seen.slice().sort().join(',')"), "\"/frame:undefined,/top:undefined\"");
}

TEST_F(RuntimeRules, MessagesComeOnlyFromTheTopDocumentWithItsUrl) {
  std::vector<std::pair<std::string, std::string>> messages;
  listen<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2WebMessageReceivedEventArgs>(
      &ICoreWebView2::add_WebMessageReceived, IID_ICoreWebView2WebMessageReceivedEventHandler,
      [&](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR text = nullptr;
        LPWSTR source = nullptr;
        // Fails for a message that is not a string, so the object {n: 1} is recorded as "(no
        // string)".
        const HRESULT got = args->TryGetWebMessageAsString(&text);
        args->get_Source(&source);
        messages.emplace_back(SUCCEEDED(got) ? take_task_memory_utf8(text) : "(no string)",
                              take_task_memory_utf8(source));
        return S_OK;
      });
  // The top page posts only after the frame's 'go' has reached it. By then the frame has already
  // tried to post to the host, so a message let through from it would have had its chance to
  // arrive.
  m_pages["https://runtime.test/top?x=1"] =
      "<iframe src='/frame'></iframe><script>"
      "window.addEventListener('message', () => { chrome.webview.postMessage('top'); chrome.webview.postMessage({n: 1}); });"
      "</script>";
  m_pages["https://runtime.test/frame"] =
      "<script>chrome.webview.postMessage('frame'); parent.postMessage('go', '*');</script>";
  load("https://runtime.test/top?x=1");
  ASSERT_TRUE(pump_until([&] { return messages.size() >= 2; }));
  // The wait above ends at two messages. This extra half second lets an unwanted third one come
  // in, so that the exact comparison can catch it.
  pump_until([] { return false; }, 500);
  const std::vector<std::pair<std::string, std::string>> expected{{"top", "https://runtime.test/top?x=1"},
                                                                 {"(no string)", "https://runtime.test/top?x=1"}};
  EXPECT_EQ(messages, expected);
}

TEST_F(RuntimeRules, NavigationsGoStartingContentLoadingCompletedAndCanBeCancelled) {
  std::vector<std::string> order;
  bool cancel_next = false;
  std::string script_result;
  listen<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>(
      &ICoreWebView2::add_NavigationStarting, IID_ICoreWebView2NavigationStartingEventHandler,
      [&](ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        order.push_back("starting " + take_task_memory_utf8(uri));
        // A cancelled navigation gets no script, since it makes no document to run one in.
        if (cancel_next) {
          args->put_Cancel(TRUE);
          return S_OK;
        }
        // A script sent now runs in the document this navigation makes.
        auto done = callback<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>(
            IID_ICoreWebView2ExecuteScriptCompletedHandler, [&](HRESULT, LPCWSTR result) {
              script_result = text_of(result);
              return S_OK;
            });
        // The path tells which document ran the script: "/one" means the new one, although the
        // call was made before that document existed.
        sender->ExecuteScript(L"location.pathname", done.get());
        return S_OK;
      });
  listen<ICoreWebView2ContentLoadingEventHandler, ICoreWebView2ContentLoadingEventArgs>(
      &ICoreWebView2::add_ContentLoading, IID_ICoreWebView2ContentLoadingEventHandler,
      [&](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
        LPWSTR source = nullptr;
        sender->get_Source(&source);
        order.push_back("content " + take_task_memory_utf8(source));
        return S_OK;
      });
  std::vector<bool> successes;
  listen<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NavigationCompletedEventArgs>(
      &ICoreWebView2::add_NavigationCompleted, IID_ICoreWebView2NavigationCompletedEventHandler,
      [&](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL success = FALSE;
        args->get_IsSuccess(&success);
        order.push_back(success ? "completed" : "failed");
        successes.push_back(success);
        return S_OK;
      });
  m_pages["https://runtime.test/one"] = "one";
  m_pages["https://runtime.test/two"] = "two";
  ASSERT_EQ(m_webview->Navigate(L"https://runtime.test/one"), S_OK);
  // The script's result and the navigation's completion come through separate handlers, so both
  // are waited for without assuming which is first.
  ASSERT_TRUE(pump_until([&] { return successes.size() == 1 && !script_result.empty(); }));
  EXPECT_EQ(script_result, "\"/one\"");

  cancel_next = true;
  // This navigation is started by the page, not by Navigate. The trailing 1 gives the script a
  // plain value to return.
  ASSERT_EQ(evaluate("location.href = '/two'; 1"), "1");
  // Cancelling still raises NavigationCompleted, with IsSuccess false, so the second entry arrives
  // here.
  ASSERT_TRUE(pump_until([&] { return successes.size() == 2; }));
  // The second navigation has no "content" entry: it ends before a document is made, which is also
  // why the path read below is still /one.
  const std::vector<std::string> expected{"starting https://runtime.test/one", "content https://runtime.test/one",
                                          "completed", "starting https://runtime.test/two", "failed"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(evaluate("location.pathname"), "\"/one\"");
}

TEST_F(RuntimeRules, ACrossOriginFetchWithHeadersIsPreflightedThroughTheHandler) {
  m_pages["https://runtime.test/page"] = "page";
  m_on_request = [this](ICoreWebView2WebResourceRequestedEventArgs* args, const SeenRequest& seen) {
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    // Requests for other hosts fall through to m_pages.
    if (seen.url.rfind("https://api.runtime.test/", 0) != 0) return false;
    // X-Call is not a header a simple request may carry, so the browser first sends OPTIONS and
    // goes on only if these headers allow the origin, the method and the header. OPTIONS gets an
    // empty body, and the POST gets "answered hello".
    respond(args, 200,
            "Access-Control-Allow-Origin: https://runtime.test\r\nAccess-Control-Allow-Headers: X-Call\r\n"
            "Access-Control-Allow-Methods: POST\r\nContent-Type: text/plain",
            seen.method == "OPTIONS" ? "" : "answered " + seen.body);
    return true;
  };
  ASSERT_EQ(m_webview->AddWebResourceRequestedFilter(L"https://api.runtime.test/*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
            S_OK);
  load("https://runtime.test/page");
  // The script returns 1 at once, and the outcome is left in window.__answer for page_until to
  // find. A rejection is stored there too, so a failed fetch shows its reason instead of running
  // into the time limit.
  evaluate("fetch('https://api.runtime.test/call', {method: 'POST', headers: {'X-Call': '1'}, body: 'hello'})"
           ".then(r => r.text()).then(t => window.__answer = t, e => window.__answer = 'failed: ' + e); 1");
  ASSERT_TRUE(page_until("window.__answer"));
  EXPECT_EQ(evaluate("window.__answer"), "\"answered hello\"");
  std::vector<std::string> api;
  for (const SeenRequest& seen : m_requests)
    if (seen.url.rfind("https://api.runtime.test/", 0) == 0) api.push_back(seen.method + " " + seen.origin);
  // The preflight comes first and both requests carry the page's origin. The list has to match
  // exactly, so a missing or repeated preflight fails.
  const std::vector<std::string> expected{"OPTIONS https://runtime.test", "POST https://runtime.test"};
  EXPECT_EQ(api, expected);
}

TEST_F(RuntimeRules, ARequestLeftWithoutAResponseGoesToTheNetwork) {
  const char* network = std::getenv("ORLITH_TEST_NETWORK_URL");
  ASSERT_TRUE(network) << "ORLITH_TEST_NETWORK_URL names the test's loopback server";
  // Paths are appended to this directly and "*" makes it the filter, so the address has to end in
  // a slash.
  const std::string base = network;
  // Deferred, then completed without a response: the request goes on as it is.
  std::vector<ComPtr<ICoreWebView2Deferral>> deferrals;
  m_on_request = [&](ICoreWebView2WebResourceRequestedEventArgs* args, const SeenRequest& seen) {
    if (seen.url.rfind(base, 0) != 0) return false;
    ComPtr<ICoreWebView2Deferral> deferral;
    EXPECT_EQ(args->GetDeferral(deferral.put()), S_OK);
    // Kept so that the test body can complete each request later, outside the handler.
    deferrals.push_back(deferral);
    return true;
  };
  ASSERT_EQ(m_webview->AddWebResourceRequestedFilter(to_wide(base + "*").c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL),
            S_OK);
  m_pages["https://runtime.test/page"] = "page";
  load("https://runtime.test/page");
  // In no-cors mode the page cannot read the answer, so the fetch settling says little by itself.
  // Either outcome sets __sent and ends the wait; the server is asked afterwards what it received.
  evaluate("fetch('" + base + "unanswered', {mode: 'no-cors'}).then(() => window.__sent = 1, () => window.__sent = 2); 1");
  ASSERT_TRUE(pump_until([&] { return !deferrals.empty(); }));
  ASSERT_EQ(deferrals[0]->Complete(), S_OK);
  ASSERT_TRUE(page_until("window.__sent"));
  // The test's server answers what it was sent with the path it saw.
  evaluate("fetch('" + base + "seen').then(r => r.text()).then(t => window.__seen = t); 1");
  // The second fetch matches the same filter and is deferred as well, so it stays pending until
  // its own deferral is completed.
  ASSERT_TRUE(pump_until([&] { return deferrals.size() >= 2; }));
  deferrals[1]->Complete();
  ASSERT_TRUE(page_until("window.__seen"));
  EXPECT_NE(evaluate("window.__seen").find("/unanswered"), std::string::npos);
}

TEST_F(RuntimeRules, KeyPressesAreRaisedSynchronouslyAndCallsInsideThemFail) {
  m_pages["https://runtime.test/keys"] =
      "<script>window.__keys = []; addEventListener('keydown', e => __keys.push(e.key));</script>keys";
  load("https://runtime.test/keys");
  HRESULT inside = S_OK;
  bool handle = true;
  int raised = 0;
  auto handler = callback<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
                          ICoreWebView2AcceleratorKeyPressedEventArgs*>(
      IID_ICoreWebView2AcceleratorKeyPressedEventHandler,
      [&](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        COREWEBVIEW2_KEY_EVENT_KIND kind{};
        args->get_KeyEventKind(&kind);
        // The release of a key is left out, so `raised` counts key presses alone.
        if (kind != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) return S_OK;
        ++raised;
        // Made while the event is still being raised, so the result stored is the one the runtime
        // gives to calls from inside it.
        inside = m_webview->ExecuteScript(L"1", nullptr);
        args->put_Handled(handle ? TRUE : FALSE);
        return S_OK;
      });
  EventRegistrationToken token{};
  ASSERT_EQ(m_controller->add_AcceleratorKeyPressed(handler.get(), &token), S_OK);
  const HWND view = view_window();
  ASSERT_TRUE(view);
  // F5 handled by the host: the page never sees it; F6 left alone: the page does.
  PostMessageW(view, WM_KEYDOWN, VK_F5, 0x003F0001);
  // The key was posted, not sent, so this thread is free to pump while the view passes the key on
  // and the event is raised.
  ASSERT_TRUE(pump_until([&] { return raised == 1; }));
  EXPECT_EQ(inside, RPC_E_CANTCALLOUT_ININPUTSYNCCALL);
  handle = false;
  // In the last argument the low word is a repeat count of 1 and the byte above it is the key's
  // scan code, 0x40 for F6.
  PostMessageW(view, WM_KEYDOWN, VK_F6, 0x00400001);
  ASSERT_TRUE(pump_until([&] { return raised == 2; }));
  ASSERT_TRUE(page_until("window.__keys.length >= 1"));
  // F5 was posted first, so had it reached the page it would stand before F6 in the list.
  EXPECT_EQ(evaluate("window.__keys.join(',')"), "\"F6\"");
  // Outside the event the same call goes through.
  EXPECT_EQ(m_webview->ExecuteScript(L"1", nullptr), S_OK);
}

using FailProcess = HRESULT(STDAPICALLTYPE*)(ICoreWebView2Controller*, BOOL browser);

// Looked up by name in the loader DLL already in the process; null when the DLL has no such
// export.
FailProcess fail_process() {
  return reinterpret_cast<FailProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"WebView2Loader.dll"), "OrlithTestRuntimeFailProcess")));
}

TEST_F(RuntimeRules, ARendererThatExitsCanBeReloaded) {
  const auto& failures = process_failures();
  m_pages["https://runtime.test/live"] = "<script>window.__live = 1</script>live";
  load("https://runtime.test/live");
  ASSERT_TRUE(fail_process());
  // FALSE ends the page's renderer alone; the environment's browser process stays up, so the web
  // view can be used again.
  ASSERT_EQ(fail_process()(m_controller.get(), FALSE), S_OK);
  ASSERT_TRUE(pump_until([&] { return !failures.empty(); }));
  EXPECT_EQ(failures[0], COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
  ASSERT_EQ(m_webview->Reload(), S_OK);
  // The page's own script sets __live, and the renderer that held the first value is gone, so
  // seeing it again means the page was loaded anew.
  EXPECT_TRUE(page_until("window.__live === 1"));
}

TEST_F(RuntimeRules, ABrowserThatExitsClosesTheWebView) {
  const auto& failures = process_failures();
  m_pages["https://runtime.test/live"] = "live";
  load("https://runtime.test/live");
  ASSERT_EQ(fail_process()(m_controller.get(), TRUE), S_OK);
  ASSERT_TRUE(pump_until([&] { return !failures.empty(); }));
  EXPECT_EQ(failures[0], COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
  // The closing of the view is reported as an event separate from the failure, so it is given time
  // to arrive before the calls below rely on it.
  pump_until([] { return false; }, 500);
  // ERROR_INVALID_STATE is the answer for a closed view, so it shows that the failure closed the
  // view without a call to Close.
  EXPECT_EQ(m_webview->Navigate(L"https://runtime.test/live"), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
  EXPECT_EQ(m_webview->Reload(), HRESULT_FROM_WIN32(ERROR_INVALID_STATE));
}

}  // namespace
}  // namespace orlith::win32
