#pragma once
// What the runtime double knows, shared between its test-facing classes and its COM objects:
// the double's own state (its queue of work for later turns of the loop, what the loader was
// asked) and each web view's (what the shell set and asked, the page's requests).
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "double_com.hpp"
#include "runtime_double.hpp"

namespace orlith::win32::testing::detail {

class WebViewObject;
class ControllerObject;

// Work for a later turn of the UI thread's loop: a completion, the shell's navigation.
class Job {
 public:
  virtual ~Job() = default;
  virtual void run() = 0;
};

template <class Body>
class JobOf final : public Job {
 public:
  explicit JobOf(Body body) : m_body(std::move(body)) {}
  void run() override { m_body(); }

 private:
  Body m_body;
};

struct DoubleState {
  explicit DoubleState(RuntimeDouble& owner);
  ~DoubleState();
  DoubleState(const DoubleState&) = delete;
  DoubleState& operator=(const DoubleState&) = delete;

  // Queues `body` and posts the double's window one message for it: the runtime completes on
  // a later turn of the loop, never inside the shell's call. False when the message cannot be
  // posted (the body is dropped, with whatever it holds).
  template <class Body>
  bool later(Body body) {
    m_jobs.push_back(std::make_unique<JobOf<Body>>(std::move(body)));
    if (post_one()) return true;
    m_jobs.pop_back();
    return false;
  }
  // Runs the oldest queued job (one per posted message).
  void run_next();
  // Lets every queued job go unrun, releasing what it holds.
  void drop_jobs();

  RuntimeDouble& owner;
  const unsigned long serial;  // which double this is, of those the process made
  std::vector<DoubleEnvironmentRequest> environment_requests;
  int environments_created = 0;
  std::vector<std::unique_ptr<DoubleWebView>> webviews;

 private:
  bool post_one();

  HWND m_window = nullptr;  // message-only, on the thread that made the double
  std::deque<std::unique_ptr<Job>> m_jobs;
};

// The state of the double now alive, or null.
DoubleState* current_double();

// How a COM object names the double that made it. One that outlives its double (the shell
// leaked it) then finds none, rather than a later double made in its place.
class DoubleLink {
 public:
  explicit DoubleLink(const DoubleState& state) : m_serial(state.serial) {}
  // The double, or null once it is gone.
  DoubleState* get() const {
    DoubleState* state = current_double();
    return state && state->serial == m_serial ? state : nullptr;
  }

 private:
  unsigned long m_serial;
};

// One page request and the bookkeeping around its answer.
struct ExchangeProgress {
  explicit ExchangeProgress(DoubleExchange& record) : exchange(record) {}
  DoubleExchange& exchange;  // in WebViewState::exchanges, which never moves its elements
  int open_deferrals = 0;
};

struct WebViewState {
  HWND parent = nullptr;
  bool visible = true;
  RECT bounds{};
  int parent_position_notifications = 0;
  bool closed = false;
  // While the shell handles AcceleratorKeyPressed the browser process waits for it: the calls
  // that would cross to it fail, and are counted.
  bool in_key_event = false;
  int calls_in_key_event = 0;
  DoubleSettings settings;
  std::wstring default_user_agent;  // what get_UserAgent answers while the shell set none
  std::vector<std::wstring> document_scripts;
  std::vector<std::pair<std::wstring, COREWEBVIEW2_WEB_RESOURCE_CONTEXT>> resource_filters;
  int focus_moves = 0;
  std::vector<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> resource_filter_sources;
  std::vector<std::wstring> executed_scripts;
  std::vector<std::pair<std::wstring, std::wstring>> protocol_calls;  // method, parameters
  std::vector<std::wstring> navigations;
  int reloads = 0;
  std::wstring source = L"about:blank";  // a new web view's page before any navigation
  std::deque<DoubleExchange> exchanges;
  UINT64 next_navigation_id = 1;
  unsigned next_script_id = 1;

  // The web view's COM objects while they live (they clear these on the way out). The page's
  // actions reach the shell's handlers through them.
  WebViewObject* webview = nullptr;
  ControllerObject* controller = nullptr;
};

}  // namespace orlith::win32::testing::detail
