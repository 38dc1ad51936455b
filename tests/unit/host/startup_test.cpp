// Start-up and exit of the whole shell, driven through the headless host as other tools drive it.
#include <gtest/gtest.h>

#include <regex>

#include "host_process.hpp"

namespace orlith::testing {
namespace {

// Compared with the whole of stderr, final newline included, so any further output fails the test.
constexpr const char* kRuntimeMissingLine =
    "Failed to setup app: runtime error: Could not find the webview runtime, make sure it is installed\n";

// These two build both the machine descriptions given to the host and the values expected back, so
// whole objects can be compared at once.
Json size(int w, int h) { return Json{{"width", w}, {"height", h}}; }
Json position(int x, int y) { return Json{{"x", x}, {"y", y}}; }

TEST(Startup, OpensTheMainWindowCentredWithItsPageAndDataFolder) {
  // With an empty machine description the host uses its defaults, and with no input lines the run
  // goes from start-up straight to its end.
  const HostRun run = run_host(Json::object(), {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.stderr_text, "");
  // The full list in order: an extra, missing or swapped operation fails. The folder has to come
  // before the webview, which is given it as its data directory.
  EXPECT_EQ(run.ops(), (std::vector<std::string>{"window_created", "folder_created", "webview_created",
                                                 "page_load", "window_destroyed", "exit"}));
  const Json window = run.with_op("window_created").at(0);
  EXPECT_EQ(window["label"], "main");
  EXPECT_EQ(window["title"], "Orlith - Business Management Platform");
  EXPECT_EQ(window["className"], "Shell Window");
  EXPECT_EQ(window["innerSize"], size(1400, 900));
  EXPECT_EQ(window["minInnerSize"], size(1024, 700));
  EXPECT_TRUE(window["maxInnerSize"].is_null());
  // Centred in the 1920x1040 work area by integer halves of what is left around the window.
  const int outer_w = window["outerSize"]["width"], outer_h = window["outerSize"]["height"];
  // The outer size is taken from the reported window, so the test fixes the centring arithmetic
  // and not the thickness of the frame.
  EXPECT_EQ(window["outerPosition"], position((1920 - outer_w) / 2, (1040 - outer_h) / 2));
  EXPECT_TRUE(window["visible"] && window["focused"] && window["resizable"] && window["decorated"]);
  EXPECT_FALSE(window["maximized"] || window["fullscreen"]);
  // The Base64 length of 4096 bytes: 4096 / 3 gives 1365 whole groups of four characters, 5460 in
  // all, and the one byte left over takes a padded group of 4 more, 5464.
  EXPECT_EQ(window["iconRgbaBase64"].get<std::string>().size(), 4096u / 3 * 4 + 4);

  EXPECT_EQ(run.with_op("folder_created").at(0)["path"], "C:\\Users\\user\\AppData\\Local\\com.orlith.cloud");
  const Json webview = run.with_op("webview_created").at(0);
  EXPECT_EQ(webview["window"], "main");
  EXPECT_EQ(webview["url"], "https://app.orlith.cloud/login");
  EXPECT_EQ(webview["dataDirectory"], "C:\\Users\\user\\AppData\\Local\\com.orlith.cloud");
  EXPECT_EQ(webview["browserArgs"],
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_EQ(webview["settings"], (Json{{"statusBar", false}, {"devTools", false}, {"zoomControl", false},
                                       {"scriptsEnabled", true}}));
  EXPECT_EQ(webview["schemes"], (Json{"shell", "ipc"}));
  for (const auto& script : webview["scripts"]) EXPECT_TRUE(script["mainFrameOnly"]);
}

TEST(Startup, ScalesLogicalSizesByTheMonitorsFactor) {
  const Json machine = {{"monitors", Json::array({Json{{"size", size(3840, 2160)},
                                                       {"workArea", {{"position", position(0, 0)}, {"size", size(3840, 2100)}}},
                                                       {"scaleFactor", 1.5}}})}};
  const Json window = run_host(machine, {}).with_op("window_created").at(0);
  // Sizes are reported in physical pixels: 1400 * 1.5 = 2100 and 900 * 1.5 = 1350, and the minimum
  // grows likewise from 1024x700 to 1536x1050.
  EXPECT_EQ(window["innerSize"], size(2100, 1350));
  EXPECT_EQ(window["minInnerSize"], size(1536, 1050));
  EXPECT_EQ(window["scaleFactor"], 1.5);
  const int outer_w = window["outerSize"]["width"], outer_h = window["outerSize"]["height"];
  // The work area is already physical, so it enters the centring unscaled.
  EXPECT_EQ(window["outerPosition"], position((3840 - outer_w) / 2, (2100 - outer_h) / 2));
}

TEST(Startup, TheMainWindowOpensOnThePrimaryMonitor) {
  // The first monitor in enumeration order is not the primary one: that is the one at 0,0.
  const Json machine = {{"monitors", Json::array({Json{{"position", position(-1280, 0)}, {"size", size(1280, 1024)}},
                                                  Json{{"position", position(0, 0)}, {"size", size(2560, 1440)},
                                                       {"workArea", {{"position", position(0, 40)}, {"size", size(2560, 1400)}}}}})}};
  const Json window = run_host(machine, {}).with_op("window_created").at(0);
  const int outer_w = window["outerSize"]["width"], outer_h = window["outerSize"]["height"];
  // The work area starts 40 pixels down, so that offset is added after halving the free height. A
  // window centred on the first monitor listed would have a negative x instead.
  EXPECT_EQ(window["outerPosition"], position((2560 - outer_w) / 2, 40 + (1400 - outer_h) / 2));
}

TEST(Exit, AUserCloseDestroysTheWindowAndTheProcessEndsWithZero) {
  const HostRun run = run_host(Json::object(), {R"({"op":"window","label":"main","event":"close"})",
                                                R"({"op":"sync","id":1})"});
  EXPECT_EQ(run.status, 0);
  const auto ops = run.ops();
  // Guards the index below: with fewer than two operations the unsigned subtraction would wrap
  // round.
  ASSERT_GE(ops.size(), 2u);
  EXPECT_EQ(ops[ops.size() - 2], "window_destroyed");
  EXPECT_EQ(ops.back(), "exit");
  EXPECT_EQ(run.with_op("exit").at(0)["status"], 0);
  // The close and the exit that follows it must not both report the window as destroyed.
  EXPECT_EQ(run.with_op("window_destroyed").size(), 1u);
}

TEST(StartupFailure, MissingOrTooOldRuntimeShowsTheDialogOnceThenEnds101) {
  // A null runtime stands for none installed, the version string for one that is present but too
  // old; both must end the same way.
  for (const Json& runtime : {Json(), Json("86.0.615.0")}) {
    const HostRun run = run_host(Json{{"webviewRuntime", runtime}}, {});
    EXPECT_EQ(run.status, 101) << runtime;
    EXPECT_EQ(run.stderr_text, kRuntimeMissingLine);
    const auto dialogs = run.with_op("dialog");
    // Fatal, because the lines below index into the list; it also holds the dialog to being shown
    // once.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["title"], "Error");
    EXPECT_EQ(dialogs[0]["icon"], "error");
    EXPECT_EQ(dialogs[0]["buttons"], Json{"OK"});
    ASSERT_EQ(dialogs[0]["paragraphs"].size(), 3u);
    EXPECT_EQ(dialogs[0]["paragraphs"][0], "Could not find the WebView2 Runtime.");
    EXPECT_EQ(dialogs[0]["paragraphs"][2],
              "You may have it installed on another user account, but it is not available for this one.");
    EXPECT_TRUE(run.with_op("webview_created").empty());
    // No window is left: every window created was destroyed before the exit.
    EXPECT_EQ(run.with_op("window_created").size(), run.with_op("window_destroyed").size());
    // The status in the reported operation must agree with the one the process returned.
    EXPECT_EQ(run.with_op("exit").at(0)["status"], 101);
  }
}

TEST(StartupFailure, ADataFolderThatCannotBeCreatedEnds101WithTheFileSystemError) {
  // Marks as unwritable the same path that the default start creates, so start-up fails at that
  // step. The expected text carries the Windows error code 5, access denied.
  const HostRun run = run_host(Json{{"unwritable", {"C:\\Users\\user\\AppData\\Local\\com.orlith.cloud"}}}, {});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.stderr_text, "Failed to setup app: Access is denied. (os error 5)\n");
  EXPECT_TRUE(run.with_op("folder_created").empty());
  EXPECT_EQ(run.with_op("window_created").size(), run.with_op("window_destroyed").size());
}

TEST(Startup, AnExistingDataFolderIsReused) {
  const HostRun run = run_host(Json{{"folders", {"C:\\Users\\user\\AppData\\Local\\com.orlith.cloud"}}}, {});
  EXPECT_EQ(run.status, 0);
  // An existing folder is no error and is not reported as created, while the run still ends with
  // 0.
  EXPECT_TRUE(run.with_op("folder_created").empty());
}

TEST(Startup, EachLaunchHasItsOwnTwentyCharacterZ85InvokeKey) {
  auto key_of = [](const HostRun& run) {
    // A missing key becomes an empty text, which the pattern below rejects, so the test fails with
    // a plain message.
    return invoke_key_of(run.with_op("webview_created").at(0)).value_or("");
  };
  const std::string first = key_of(run_host(Json::object(), {}));
  const std::string second = key_of(run_host(Json::object(), {}));
  // The class lists the 85 characters of the Z85 alphabet: 10 digits, 52 letters and 23 signs.
  // regex_match needs the whole text to fit, so the length must be exactly 20.
  const std::regex z85(R"([0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20})");
  EXPECT_TRUE(std::regex_match(first, z85)) << first;
  EXPECT_TRUE(std::regex_match(second, z85)) << second;
  EXPECT_NE(first, second);
}

TEST(HostProtocol, BadInputGetsAnErrorLineAndTheShellGoesOn) {
  // Five bad lines, each wrong in its own way: no JSON, JSON that is not an object, an unknown op,
  // a missing label and a label no window has. The good sixth line shows that the shell still
  // answers after them.
  const HostRun run = run_host(Json::object(), {"not json", "[1,2]", R"({"op":"teleport"})",
                                                R"({"op":"window","event":"close"})",
                                                R"({"op":"window","label":"nope","event":"close"})",
                                                R"({"op":"sync","id":"done"})"});
  const auto errors = run.with_op("error");
  ASSERT_EQ(errors.size(), 5u);
  // Input lines count from 1, and the errors come in input order, so error i belongs to line i +
  // 1.
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i]["line"], i + 1);
  EXPECT_EQ(errors[2]["message"], "unknown op teleport");
  EXPECT_EQ(errors[3]["message"], "missing key label");
  EXPECT_EQ(run.with_op("synced").at(0)["id"], "done");
  EXPECT_EQ(run.status, 0);
}

TEST(HostProtocol, TheShellSchemeServesNothingAndAnswers500) {
  const HostRun run = run_host(Json::object(), {
      R"({"op":"http","id":7,"webview":"main","method":"GET","url":"http://shell.localhost/index.html"})",
      R"({"op":"sync","id":1})"});
  const Json answer = run.with_op("http_answer").at(0);
  EXPECT_EQ(answer["id"], 7);
  EXPECT_EQ(answer["status"], 500);
  EXPECT_EQ(answer["headers"]["Content-Type"], "text/plain");
  // Even a failed answer names the app's origin; without this header the browser would keep the
  // page's scripts from reading a cross-origin response.
  EXPECT_EQ(answer["headers"]["Access-Control-Allow-Origin"], "https://app.orlith.cloud");
}

TEST(HostProtocol, NavigationsAreAllowedAndReported) {
  const HostRun run = run_host(Json::object(), {
      R"({"op":"navigate","webview":"main","url":"https://idp.example/sso"})", R"({"op":"sync","id":1})"});
  const auto loads = run.with_op("page_load");
  // The first load is the start page, so the requested address is the second.
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1]["url"], "https://idp.example/sso");
}

}  // namespace
}  // namespace orlith::testing
