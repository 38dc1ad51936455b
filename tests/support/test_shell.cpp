/*
 * Runs an application on the simulated machine and lets the test thread drive it. The constructor
 * sets up the machine, then the application, then the UI thread, and returns after start-up has
 * settled; teardown goes the other way round. Calls from the test are posted to the UI thread,
 * answers come back through promises, and a settle() follows so that later effects are recorded
 * too. Observations and the exit status cross between the threads under m_mutex.
 */
#include "test_shell.hpp"

#include <future>

#include <gtest/gtest.h>

#include "base/worker_pool.hpp"

namespace orlith::testing {

TestShell::TestShell(Json machine_json) {
  auto machine = headless::MachineDescription::from_json(machine_json);
  if (!machine) throw std::runtime_error("bad machine description: " + machine.error().message);
  m_machine = std::make_unique<headless::HeadlessPlatform>(std::move(*machine), [this](const Json& line) {
    std::lock_guard lock(m_mutex);
    m_observations.push_back(line);
    m_changed.notify_all();
  });
  // The probe is true while the shared pool has unfinished work, which lets settle() cover the
  // workers as well as the loop.
  m_machine->loop().set_busy_probe([] { return WorkerPool::shared_unfinished() > 0; });
  // The listener holds a bare pointer to the machine, so the destructor clears it before m_machine
  // is released.
  WorkerPool::set_shared_idle_listener([machine = m_machine.get()] { machine->loop().wake(); });

  Platform& platform = m_machine->platform();
  auto builder = ApplicationBuilder::create(platform.os, platform.traits);
  if (!builder) throw std::runtime_error(builder.error().message);
  auto context = build_context();
  if (!context) throw std::runtime_error(context.error().message);
  auto app = Application::build(platform, std::move(*builder), std::move(*context));
  if (!app) throw std::runtime_error(app.error().message);
  m_app = std::move(*app);

  std::promise<void> started;
  auto started_future = started.get_future();
  m_ui_thread = std::thread([this, &started] {
    // The start-up task runs first; `started` is set by a task queued right behind it.
    m_machine->loop().post([&started] { started.set_value(); });
    const int status = m_app->run();
    std::lock_guard lock(m_mutex);
    m_exit_status = status;
    m_changed.notify_all();
  });
  started_future.wait();
  settle();
}

TestShell::~TestShell() {
  // Once run() has returned, no loop is left to run a posted task, so the shutdown request is made
  // only while there is no exit status.
  if (!exit_status()) {
    on_ui_thread([this] {
      for (auto* window : m_machine->windows().live_windows()) window->destroy();
      m_machine->loop().exit(0);
    });
  }
  m_ui_thread.join();
  WorkerPool::set_shared_idle_listener(nullptr);
  // Workers may still hold the application's objects; let them finish before it goes.
  while (WorkerPool::shared_unfinished() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::optional<int> TestShell::exit_status() {
  std::lock_guard lock(m_mutex);
  return m_exit_status;
}

// Must not be called from the UI thread: the wait would block the very loop that has to run the
// task. The task may capture the caller's locals by reference because the caller stays here until
// it has run. If the loop refuses the post, the call returns without running the task.
void TestShell::on_ui_thread(std::function<void()> task) {
  std::promise<void> done;
  auto future = done.get_future();
  if (!m_machine->loop().post([&] {
        task();
        done.set_value();
      }))
    return;
  future.wait();
}

void TestShell::settle() {
  std::future<void> future;
  // The callback shares ownership of the promise because it can still fire after settle() has
  // given up or seen the loop end. The wait is at most 2000 rounds of 10 ms, about 20 seconds.
  auto shared_idle = std::make_shared<std::promise<void>>();
  future = shared_idle->get_future();
  m_machine->loop().when_idle([shared_idle] { shared_idle->set_value(); });
  // A loop that has ended (the last window closed) has nothing left to settle.
  for (int waited = 0; waited < 2000; ++waited) {
    if (future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) return;
    if (exit_status()) return;
  }
  ADD_FAILURE() << "the shell did not settle";
}

InvokeAnswer TestShell::invoke(const std::string& key, InvokeBody body, const CallOptions& options) {
  // Shared with the answer callback, which may run after the posted task has finished or after the
  // wait below has timed out.
  auto answer = std::make_shared<std::promise<InvokeAnswer>>();
  auto future = answer->get_future();
  on_ui_thread([&] {
    ShellWindow* window = m_app->windows().find_by_webview(options.webview);
    if (!window) {
      answer->set_value(Failure{Json("test: no web view " + options.webview)});
      return;
    }
    InvokeRequest request{.command = key,
                          .callback = 1,
                          .error = 2,
                          .url = options.origin,
                          .body = std::move(body),
                          .headers = options.headers,
                          .invoke_key = options.invoke_key.value_or(m_app->invoke_key())};
    m_app->handle_invoke(*window, std::move(request), [answer](InvokeAnswer a) { answer->set_value(std::move(a)); });
  });
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer to " << key;
    return Failure{Json("test: no answer")};
  }
  // The answer can arrive before the work it set off is done; settling first makes that work
  // visible in the observations when invoke() returns.
  settle();
  return future.get();
}

Json TestShell::invoke_ok(const std::string& key, InvokeBody body, const CallOptions& options) {
  InvokeAnswer answer = invoke(key, std::move(body), options);
  if (auto* ok = std::get_if<JsonSuccess>(&answer)) return Json::parse(ok->json_text);
  if (auto* failure = std::get_if<Failure>(&answer)) ADD_FAILURE() << key << " failed: " << failure->value.dump();
  else ADD_FAILURE() << key << " answered raw bytes";
  // ADD_FAILURE does not stop the test, so the caller goes on with a JSON null.
  return Json();
}

std::string TestShell::invoke_error(const std::string& key, InvokeBody body, const CallOptions& options) {
  InvokeAnswer answer = invoke(key, std::move(body), options);
  if (auto* failure = std::get_if<Failure>(&answer))
    return failure->value.is_string() ? failure->value.get<std::string>() : failure->value.dump();
  ADD_FAILURE() << key << " succeeded where a failure was expected";
  return "";
}

std::vector<Json> TestShell::observations() const {
  std::lock_guard lock(m_mutex);
  return m_observations;
}

std::vector<Json> TestShell::observations(const std::string& op) const {
  std::vector<Json> out;
  // The unfiltered overload takes the lock and returns a copy. Holding m_mutex here as well would
  // lock it twice. A line without an op counts as having an empty one.
  for (const auto& line : observations())
    if (line.value("op", "") == op) out.push_back(line);
  return out;
}

std::vector<std::string> TestShell::take_scripts(const std::string& webview) {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> out;
  // The cursor moves past each observation it looks at, matching or not, so the next call begins
  // with newer lines.
  for (; m_scripts_taken < m_observations.size(); ++m_scripts_taken) {
    const Json& line = m_observations[m_scripts_taken];
    if (line.value("op", "") == "eval" && line.value("webview", "") == webview)
      out.push_back(line.value("script", ""));
  }
  return out;
}

}  // namespace orlith::testing
