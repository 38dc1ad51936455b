#pragma once
// The whole shell on the simulated machine, in the test's process: the application runs its
// loop on a thread of its own (the UI thread), and the test plays the page and the person.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/application.hpp"
#include "platform/headless/headless_platform.hpp"

namespace orlith::testing {

// How a test's call looks to the shell.
struct CallOptions {
  std::string webview = "main";
  std::string origin = "https://app.orlith.cloud";
  HeaderList headers;
  std::optional<std::string> invoke_key;  // the launch's own key when absent
};

class TestShell {
 public:
  explicit TestShell(Json machine = Json::object());
  ~TestShell();

  // Calls `key` as the page of `webview` would (posting the call onto the UI thread) and
  // waits for the answer.
  using CallOptions = orlith::testing::CallOptions;
  InvokeAnswer invoke(const std::string& key, InvokeBody body = Json::object(),
                      const CallOptions& options = {});
  // The answer's JSON value; fails the test when the call was rejected or raw.
  Json invoke_ok(const std::string& key, InvokeBody body = Json::object(),
                 const CallOptions& options = {});
  // The rejection's text; fails the test when the call succeeded.
  std::string invoke_error(const std::string& key, InvokeBody body = Json::object(),
                           const CallOptions& options = {});

  // Runs `task` on the UI thread and waits for it.
  void on_ui_thread(std::function<void()> task);
  // Waits until the loop and the worker pool have nothing left to do.
  void settle();

  // Every observation the machine reported so far, and those with op `op`.
  std::vector<Json> observations() const;
  std::vector<Json> observations(const std::string& op) const;
  // Scripts evaluated in `webview` since the last call.
  std::vector<std::string> take_scripts(const std::string& webview = "main");

  headless::HeadlessPlatform& machine() { return *m_machine; }
  Application& app() { return *m_app; }
  // The exit status once the loop has ended.
  std::optional<int> exit_status();

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Json> m_observations;
  std::size_t m_scripts_taken = 0;
  std::unique_ptr<headless::HeadlessPlatform> m_machine;
  std::unique_ptr<Application> m_app;
  std::thread m_ui_thread;
  std::optional<int> m_exit_status;
  bool m_started = false;
};

}  // namespace orlith::testing
