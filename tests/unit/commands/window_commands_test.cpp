// The window and web-view queries as the main window's page sees them, on simulated machines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_shell.hpp"

namespace orlith::testing {
namespace {

// Must equal the main window's title in the shell configuration, since the queries below read it
// back from the running window.
constexpr const char* kTitle = "Orlith - Business Management Platform";

// The key order of these helpers matters, because the table test also compares the dumped text.
Json size(std::uint32_t w, std::uint32_t h) { return Json{{"width", w}, {"height", h}}; }
Json position(std::int32_t x, std::int32_t y) { return Json{{"x", x}, {"y", y}}; }

// A monitor in the page's shape and key order, which the machine description also reads.
Json monitor(Json name, Json at, Json whole, Json work_at, Json work, double scale) {
  // The arguments give the position before the size, while the keys come out in the opposite
  // order, so take care when adding a monitor.
  return Json{{"name", std::move(name)},
              {"size", std::move(whole)},
              {"position", std::move(at)},
              {"workArea", Json{{"position", std::move(work_at)}, {"size", std::move(work)}}},
              {"scaleFactor", scale}};
}

// Expected when the machine description lists no monitors. The work area is 40 pixels shorter than
// the screen, which the maximise test relies on.
const Json kDefaultMonitor =
    monitor("\\\\.\\DISPLAY1", position(0, 0), size(1920, 1080), position(0, 0), size(1920, 1040), 1.0);

// A 150 % primary display enumerated after an unnamed 100 % one on its left.
const Json kScaledMonitors = Json::array(
    {monitor(nullptr, position(-1920, 0), size(1920, 1080), position(-1920, 0), size(1920, 1040), 1.0),
     monitor("\\\\.\\DISPLAY1", position(0, 0), size(2880, 1620), position(0, 0), size(2880, 1560), 1.5)});

// Takes any JSON value, so the tests can also send null or a number as the label.
Json call_label(Json label) { return Json{{"label", std::move(label)}}; }

// Sorting keeps the comparison independent of the order in which windows are listed.
std::vector<std::string> sorted_labels(const Json& labels) {
  std::vector<std::string> out = labels.get<std::vector<std::string>>();
  std::sort(out.begin(), out.end());
  return out;
}

// A second window that cannot be resized and stays on top, to tell targets apart.
void open_fixed_window(TestShell& shell) {
  // A failed ASSERT in this lambda only leaves the lambda, so the helper and the calling test
  // still run on after it.
  shell.on_ui_thread([&] {
    WindowSettings settings;
    settings.label = "fixed";
    settings.title = "Fixed";
    settings.resizable = false;
    settings.always_on_top = true;
    auto window = shell.app().windows().create_window(settings);
    ASSERT_TRUE(window) << window.error().message;
  });
  // Callers query the new window straight away, so the shell has to settle before this returns.
  shell.settle();
}

// One simulated machine with the answers expected from it. An empty machine object means the
// defaults, and the remaining columns are compared with what the page receives.
struct MachineCase {
  const char* name;
  Json machine;
  double scale;
  Json inner_size;
  Json monitors;
  std::size_t primary;  // index in `monitors`; also where the main window opens
  Json cursor;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MachineCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const MachineCase& c, std::ostream* out) { *out << c.name; }

class QueriesOnMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(QueriesOnMachine, AnswerWhatTheWindowAndTheMachineShow) {
  const MachineCase& c = GetParam();
  TestShell shell(c.machine);
  // Recorded when the window was created. The outer size and the positions have no column in the
  // case, so the queries are checked against this record.
  const Json created = shell.observations("window_created").at(0);
  const Json& primary = c.monitors.at(c.primary);

  // Keys lack the "plugin:" that the loop adds. Json{"main"} is a list with one element, not a
  // string, which is the shape the listings return. The web view is expected at 0,0 with the
  // window's inner size, so it fills the client area.
  const std::vector<std::pair<std::string, Json>> table = {
      {"window|title", kTitle},
      {"window|theme", "light"},
      {"window|scale_factor", c.scale},
      {"window|inner_size", c.inner_size},
      {"window|outer_size", created["outerSize"]},
      {"window|inner_position", created["innerPosition"]},
      {"window|outer_position", created["outerPosition"]},
      {"window|is_fullscreen", false},
      {"window|is_minimized", false},
      {"window|is_maximized", false},
      {"window|is_focused", true},
      {"window|is_decorated", true},
      {"window|is_resizable", true},
      {"window|is_maximizable", true},
      {"window|is_minimizable", true},
      {"window|is_closable", true},
      {"window|is_visible", true},
      {"window|is_enabled", true},
      {"window|is_always_on_top", false},
      {"window|current_monitor", primary},
      {"window|primary_monitor", primary},
      {"window|available_monitors", c.monitors},
      {"window|cursor_position", c.cursor},
      {"window|get_all_windows", Json{"main"}},
      {"webview|get_all_webviews", Json{"main"}},
      {"webview|webview_position", position(0, 0)},
      {"webview|webview_size", c.inner_size},
  };
  for (const auto& [key, expected] : table) {
    const Json answer = shell.invoke_ok("plugin:" + key);
    EXPECT_EQ(answer, expected) << key;
    // Equality lets 1 match 1.0 and ignores nothing else; key order is part of the shapes.
    EXPECT_EQ(answer.dump(), expected.dump()) << key;
  }
  // The second machine states x as the integer -100, yet the page must get a floating-point number
  // for both coordinates.
  const Json cursor = shell.invoke_ok("plugin:window|cursor_position");
  EXPECT_TRUE(cursor["x"].is_number_float() && cursor["y"].is_number_float());
}

// On the second machine 1400 x 1.5 = 2100 and 900 x 1.5 = 1350 device pixels, and the primary
// monitor is at index 1. The last argument turns each case's name into part of the test name, so
// names must be unique and use only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Machines, QueriesOnMachine,
    ::testing::Values(
        MachineCase{"Default", Json::object(), 1.0, size(1400, 900), Json::array({kDefaultMonitor}), 0,
                    Json{{"x", 0.0}, {"y", 0.0}}},
        // Sizes are device pixels: 1400x900 logical pixels at 150 %.
        MachineCase{"TwoMonitorsAt150Percent",
                    Json{{"monitors", kScaledMonitors}, {"cursor", {{"x", -100}, {"y", 20.5}}}}, 1.5,
                    size(2100, 1350), kScaledMonitors, 1, Json{{"x", -100.0}, {"y", 20.5}}}),
    [](const ::testing::TestParamInfo<MachineCase>& case_info) { return std::string(case_info.param.name); });

TEST(Queries, FollowWhatThePersonDoesToTheWindow) {
  TestShell shell;
  // Acts on the simulated window directly instead of sending commands, so the queries must pick up
  // changes the page did not ask for.
  shell.on_ui_thread([&] {
    auto* window = shell.machine().windows().find_window("main");
    window->user_focus(false);
    window->user_resize({1200, 800});
    window->user_move({10, 20});
    // Doubles the scale along with the device pixels, so the logical size stays 1200x800. This
    // later size replaces the one from user_resize, and the checks below expect 2400x1600.
    window->user_scale(2.0, {2400, 1600});
    window->user_minimize();
  });
  // Has to come before the queries, which should see the state after all five actions.
  shell.settle();
  EXPECT_EQ(shell.invoke_ok("plugin:window|is_focused"), false);
  EXPECT_EQ(shell.invoke_ok("plugin:window|inner_size"), size(2400, 1600));
  EXPECT_EQ(shell.invoke_ok("plugin:window|outer_position"), position(10, 20));
  EXPECT_EQ(shell.invoke_ok("plugin:window|scale_factor"), 2.0);
  EXPECT_EQ(shell.invoke_ok("plugin:window|is_minimized"), true);
  EXPECT_EQ(shell.invoke_ok("plugin:webview|webview_size"), size(2400, 1600));
}

// An empty error marks a row that must succeed; otherwise the answer column is ignored.
struct LabelCase {
  const char* key;
  InvokeBody body;
  Json answer;        // null when the call fails
  std::string error;  // the failure text
};

// A missing, null or empty label falls back to the window of the calling page, here "main". An
// unknown label fails with a text that depends on the family, window or webview, and a label of
// the wrong type or a raw byte body is refused before any lookup.
TEST(Queries, TargetTheWindowOrWebViewThatTheLabelNames) {
  TestShell shell;
  open_fixed_window(shell);
  const std::vector<LabelCase> table = {
      {"plugin:window|title", Json::object(), kTitle, ""},
      {"plugin:window|title", call_label(nullptr), kTitle, ""},
      {"plugin:window|title", call_label(""), kTitle, ""},
      {"plugin:window|title", call_label("main"), kTitle, ""},
      {"plugin:window|title", call_label("fixed"), "Fixed", ""},
      {"plugin:window|is_resizable", call_label("fixed"), false, ""},
      {"plugin:window|is_always_on_top", call_label("fixed"), true, ""},
      {"plugin:window|title", call_label("other"), nullptr, "window not found"},
      {"plugin:window|current_monitor", call_label("other"), nullptr, "window not found"},
      {"plugin:window|title", call_label(5), nullptr,
       "invalid args `label` for command `title`: invalid type: integer `5`, expected a string"},
      {"plugin:window|title", RawBody{"x"}, nullptr,
       "command title expected a value for key label but the IPC call used a bytes payload"},
      {"plugin:webview|webview_position", call_label("fixed"), position(0, 0), ""},
      {"plugin:webview|webview_size", call_label("other"), nullptr, "webview not found"},
      {"plugin:webview|webview_position", call_label("main"), position(0, 0), ""},
  };
  for (const auto& c : table) {
    // The unbraced else is fine here because GoogleTest's macros are written to keep it attached
    // to the outer if.
    if (c.error.empty()) EXPECT_EQ(shell.invoke_ok(c.key, c.body), c.answer) << c.key;
    else EXPECT_EQ(shell.invoke_error(c.key, c.body), c.error) << c.key;
  }
}

TEST(Queries, ListingsIgnoreArgumentsAndNameEveryWindow) {
  TestShell shell;
  open_fixed_window(shell);
  const std::vector<std::string> both = {"fixed", "main"};
  // The label 5 and the raw body make the title command fail in the table above, so success here
  // shows that the listings don't read their arguments.
  for (const InvokeBody& body : {InvokeBody(Json::object()), InvokeBody(call_label(5)), InvokeBody(RawBody{"x"})}) {
    EXPECT_EQ(sorted_labels(shell.invoke_ok("plugin:window|get_all_windows", body)), both);
    EXPECT_EQ(sorted_labels(shell.invoke_ok("plugin:webview|get_all_webviews", body)), both);
  }
}

// A row with an error text expects failure. Otherwise the name selects which whole monitor the
// answer must equal.
struct PointCase {
  Json body;
  Json monitor_name;  // of the answer; null for a null answer
  std::string error;
};

// Coordinates are cut toward zero before the lookup: -0.5 becomes 0 and lands on "primary", where
// rounding down would choose "left", and -1.5 becomes -1 on "left". Values beyond 32 bits are
// clamped, so 1e12 becomes 2147483647, which "edge" contains. A point outside all monitors gives
// null, not the nearest or primary one.
TEST(MonitorFromPoint, TruncatesTowardZeroSaturatesAndDoesNotFallBack) {
  // The work area equals the whole monitor, since only the position and size matter to these
  // lookups.
  auto named = [](const char* name, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return monitor(name, position(x, y), size(w, h), position(x, y), size(w, h), 1.0);
  };
  const Json monitors = Json::array({named("left", -1920, 0, 1920, 1080), named("primary", 0, 0, 1920, 1080),
                                     named("right", 1920, 0, 1280, 1024),
                                     // reaches past the 32-bit limit, so it holds the largest x
                                     named("edge", 2147483000, 0, 1000, 1000)});
  TestShell shell(Json{{"monitors", monitors}});
  auto point = [](Json x, Json y) { return Json{{"x", std::move(x)}, {"y", std::move(y)}}; };
  const std::vector<PointCase> table = {
      {point(1.9, 1.9), "primary", ""},
      {point(1919.9, 5), "primary", ""},
      {point(-0.5, 5), "primary", ""},
      {point(-1.5, 5), "left", ""},
      {point(1920, 1023), "right", ""},
      {point(1e12, 500), "edge", ""},
      {point(100000, 100000), nullptr, ""},
      {point(-1e12, -1e12), nullptr, ""},
      {Json{{"x", 1}}, nullptr, "command monitor_from_point missing required key y"},
      {Json{{"y", 1}}, nullptr, "command monitor_from_point missing required key x"},
      {point("1", 1), nullptr,
       "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64"},
      {point(1, nullptr), nullptr,
       "invalid args `y` for command `monitor_from_point`: invalid type: null, expected f64"},
  };
  for (const auto& c : table) {
    if (!c.error.empty()) {
      EXPECT_EQ(shell.invoke_error("plugin:window|monitor_from_point", c.body), c.error) << c.body;
      continue;
    }
    // Starts as null and stays so for rows without a monitor name, which is the answer expected
    // for a point on no monitor.
    Json expected;
    for (const Json& m : monitors)
      if (!c.monitor_name.is_null() && m["name"] == c.monitor_name) expected = m;
    EXPECT_EQ(shell.invoke_ok("plugin:window|monitor_from_point", c.body), expected) << c.body;
  }
}

TEST(ToggleMaximize, MaximisesThenRestoresTheResizableTarget) {
  TestShell shell;
  const Json created = shell.observations("window_created").at(0);
  // Both bodies reach the main window, and each round toggles twice, so the second round starts
  // from a restored window.
  for (const Json& body : {Json::object(), call_label("main")}) {
    EXPECT_EQ(shell.invoke_ok("plugin:window|internal_toggle_maximize", body), nullptr);
    EXPECT_EQ(shell.invoke_ok("plugin:window|is_maximized"), true);
    EXPECT_EQ(shell.invoke_ok("plugin:window|internal_toggle_maximize", body), nullptr);
    EXPECT_EQ(shell.invoke_ok("plugin:window|is_maximized"), false);
  }
  const auto states = shell.observations("window_state");
  // Two rounds of two toggles give four records. The check must stop the test on failure, because
  // the lines below index into them.
  ASSERT_EQ(states.size(), 4u);
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i]["label"], "main");
    // Records alternate, with even indexes maximised and odd ones restored.
    EXPECT_EQ(states[i]["maximized"], i % 2 == 0) << i;
  }
  // Maximised, the client area fills the 1920x1040 work area below the caption.
  EXPECT_EQ(states[0]["innerSize"]["width"], 1920);
  // Restored, the window is back where and as large as it was.
  EXPECT_EQ(states[1]["innerSize"], created["innerSize"]);
  EXPECT_EQ(states[1]["outerPosition"], created["outerPosition"]);
}

// For a fixed-size window the command still succeeds with null but changes nothing, and the empty
// record list shows that no state change was reported. An unknown label remains an error.
TEST(ToggleMaximize, LeavesAWindowThatCannotBeResizedAlone) {
  TestShell shell;
  open_fixed_window(shell);
  EXPECT_EQ(shell.invoke_ok("plugin:window|internal_toggle_maximize", call_label("fixed")), nullptr);
  EXPECT_EQ(shell.invoke_ok("plugin:window|is_maximized", call_label("fixed")), false);
  EXPECT_TRUE(shell.observations("window_state").empty());
  EXPECT_EQ(shell.invoke_error("plugin:window|internal_toggle_maximize", call_label("other")), "window not found");
}

struct ThemeCase {
  Json machine;
  const char* theme;
};

// Dark is expected only if the system asks for it, high contrast is off and dark mode is
// supported. The last row shows that high contrast leaves a light system light.
TEST(Theme, FollowsTheSystemUnlessHighContrastOrNoDarkMode) {
  const std::vector<ThemeCase> table = {
      {Json::object(), "light"},
      {Json{{"theme", "dark"}}, "dark"},
      {Json{{"theme", "dark"}, {"highContrast", true}}, "light"},
      {Json{{"theme", "dark"}, {"darkModeSupported", false}}, "light"},
      {Json{{"theme", "light"}, {"highContrast", true}}, "light"},
  };
  for (const auto& c : table) {
    // The theme settings enter through the constructor, so each row needs a shell of its own.
    TestShell shell(c.machine);
    EXPECT_EQ(shell.invoke_ok("plugin:window|theme"), c.theme) << c.machine;
  }
}

// Compares the full text, so that a refusal for lack of permission can't pass for a missing
// command.
TEST(Webview, TheDeveloperToolsToggleIsNotFoundThoughAllowed) {
  TestShell shell;
  EXPECT_EQ(shell.invoke_error("plugin:webview|internal_toggle_devtools"),
            "Command internal_toggle_devtools not found");
}

TEST(WindowFamily, InstallsItsDragRegionScriptInEveryPage) {
  TestShell shell;
  const Json scripts = shell.observations("webview_created").at(0)["scripts"];
  // Finds the script by the attribute name in its source, so its place among the installed scripts
  // may change.
  const auto drag = std::find_if(scripts.begin(), scripts.end(), [](const Json& s) {
    return s["source"].get<std::string>().find("data-shell-drag-region") != std::string::npos;
  });
  // Stops the test before the iterator is dereferenced, which would be undefined at the end of the
  // list.
  ASSERT_NE(drag, scripts.end());
  EXPECT_TRUE((*drag)["mainFrameOnly"]);
  // A leftover marker would mean that the script was installed without its template values filled
  // in.
  EXPECT_EQ((*drag)["source"].get<std::string>().find("__SHELL_TEMPLATE_"), std::string::npos);
}

}  // namespace
}  // namespace orlith::testing
