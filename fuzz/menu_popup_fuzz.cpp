// Where a context menu opens is the page's `at` argument of plugin:menu|popup. Its reader is the
// menu family's own, so this target calls popup as the main window's page does, on the whole
// shell running on the simulated machine, with one menu held. The input is the `at` value as
// page JSON. Beyond not crashing: the menu opens exactly when `at` is absent, {"Logical": {x, y}}
// with numbers or {"Physical": {x, y}} with 32-bit whole numbers, at that very position;
// anything else is refused with a reason about `at`, and no menu opens.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/application.hpp"
#include "base/worker_pool.hpp"
#include "fuzz_support.hpp"
#include "platform/headless/headless_platform.hpp"

namespace {

using orlith::Json;
using orlith::fuzz::check;

// The shell with its UI thread, built once and shut down at exit, as the tests' shell is.
class Shell {
 public:
  Shell() {
    auto machine = orlith::headless::MachineDescription::from_json(Json::object());
    check(machine.has_value());
    m_machine = std::make_unique<orlith::headless::HeadlessPlatform>(std::move(*machine), [this](const Json& line) {
      if (line.value("op", "") != "popup") return;
      std::lock_guard lock(m_mutex);
      m_last_popup_at = line.at("at");
      ++m_popups;
    });
    m_machine->loop().set_busy_probe([] { return orlith::WorkerPool::shared_unfinished() > 0; });
    orlith::WorkerPool::set_shared_idle_listener([machine = m_machine.get()] { machine->loop().wake(); });
    orlith::Platform& platform = m_machine->platform();
    auto builder = orlith::ApplicationBuilder::create(platform.os, platform.traits);
    auto context = orlith::build_context();
    check(builder && context);
    auto app = orlith::Application::build(platform, std::move(*builder), std::move(*context));
    check(app.has_value());
    m_app = std::move(*app);

    std::promise<void> started;
    m_ui_thread = std::thread([this, &started] {
      m_machine->loop().post([&started] { started.set_value(); });
      m_app->run();
    });
    started.get_future().wait();
  }

  void shut_down() {
    std::promise<void> done;
    m_machine->loop().post([this, &done] {
      for (auto* window : m_machine->windows().live_windows()) window->destroy();
      m_machine->loop().exit(0);
      done.set_value();
    });
    done.get_future().wait();
    m_ui_thread.join();
    orlith::WorkerPool::set_shared_idle_listener(nullptr);
    while (orlith::WorkerPool::shared_unfinished() > 0) std::this_thread::yield();
  }

  orlith::InvokeAnswer invoke(const std::string& key, Json body) {
    auto answer = std::make_shared<std::promise<orlith::InvokeAnswer>>();
    auto future = answer->get_future();
    m_machine->loop().post([&, answer] {
      orlith::ShellWindow* window = m_app->windows().find_by_webview("main");
      check(window != nullptr);
      orlith::InvokeRequest request{.command = key,
                                    .callback = 1,
                                    .error = 2,
                                    .url = "https://app.orlith.cloud",
                                    .body = std::move(body),
                                    .headers = {},
                                    .invoke_key = m_app->invoke_key()};
      m_app->handle_invoke(*window, std::move(request), [answer](orlith::InvokeAnswer a) { answer->set_value(std::move(a)); });
    });
    return future.get();
  }

  std::size_t popups() {
    std::lock_guard lock(m_mutex);
    return m_popups;
  }
  Json last_popup_at() {
    std::lock_guard lock(m_mutex);
    return m_last_popup_at;
  }

 private:
  std::mutex m_mutex;
  std::size_t m_popups = 0;
  Json m_last_popup_at;
  std::unique_ptr<orlith::headless::HeadlessPlatform> m_machine;
  std::unique_ptr<orlith::Application> m_app;
  std::thread m_ui_thread;
};

Shell* g_shell = nullptr;
Json g_menu_rid;

void start_shell() {
  g_shell = new Shell();
  std::atexit([] {
    g_shell->shut_down();
    delete g_shell;
  });
  const auto created =
      g_shell->invoke("plugin:menu|new", Json{{"kind", "Menu"}, {"options", nullptr}, {"handler", "__CHANNEL__:1"}});
  const auto* ok = std::get_if<orlith::JsonSuccess>(&created);
  check(ok != nullptr);
  g_menu_rid = Json::parse(ok->json_text).at(0);
}

std::optional<std::int32_t> whole_i32(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return static_cast<std::int32_t>(n);
    return std::nullopt;
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
      return static_cast<std::int32_t>(n);
  }
  return std::nullopt;
}

// Where the menu must open for `at` (null: where the platform puts it), or none when `at` must
// be refused.
std::optional<Json> expected_position(const Json& at) {
  if (at.is_null()) return Json();
  if (!at.is_object() || at.size() != 1) return std::nullopt;
  const std::string& variant = at.begin().key();
  const Json& point = at.begin().value();
  if (!point.is_object() || !point.contains("x") || !point.contains("y")) return std::nullopt;
  const Json& x = point.at("x");
  const Json& y = point.at("y");
  if (variant == "Logical") {
    if (!x.is_number() || !y.is_number()) return std::nullopt;
    return Json{{"Logical", {{"x", x.get<double>()}, {"y", y.get<double>()}}}};
  }
  if (variant != "Physical") return std::nullopt;
  const auto whole_x = whole_i32(x);
  const auto whole_y = whole_i32(y);
  if (!whole_x || !whole_y) return std::nullopt;
  return Json{{"Physical", {{"x", *whole_x}, {"y", *whole_y}}}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto at = orlith::fuzz::page_json(orlith::fuzz::as_text(data, size));
  if (!at) return 0;
  if (!g_shell) start_shell();

  const std::size_t before = g_shell->popups();
  const auto answer = g_shell->invoke("plugin:menu|popup", Json{{"rid", g_menu_rid}, {"kind", "Menu"}, {"at", *at}});
  const auto expected = expected_position(*at);
  if (expected) {
    const auto* ok = std::get_if<orlith::JsonSuccess>(&answer);
    check(ok && ok->json_text == "null");
    check(g_shell->popups() == before + 1 && g_shell->last_popup_at() == *expected);
    return 0;
  }
  const auto* refused = std::get_if<orlith::Failure>(&answer);
  check(refused && refused->value.is_string());
  const std::string& reason = refused->value.get_ref<const std::string&>();
  check(reason.starts_with("invalid args `at` for command `popup`: ") && orlith::fuzz::valid_utf8(reason));
  check(g_shell->popups() == before);
  return 0;
}
