/*
 * Drives the `plugin:path` commands through a TestShell and compares what the page receives with
 * literal expected values. Tables of command, body and result go through one helper, which turns
 * each row into a `page_sees` call, so a rejection is checked as text just like a value. The
 * fixture's tests share one shell for the whole suite, while the tests that alter the machine's
 * folders or current directory build their own. One further test reads the script given to the
 * webview instead of calling a command.
 */
#include <gtest/gtest.h>

#include "family_call.hpp"

namespace orlith::testing {
namespace {

// Starts with a comma because `invalid_directory` puts it straight after the rejected value. A new
// directory code changes this text for every rejection of that kind.
constexpr const char* kAllCodes =
    ", expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, "
    "21, 22, 23";
// The command name is part of the text, so this constant only fits `resolve_directory` rows.
constexpr const char* kTraversal =
    "error: invalid args `path` for command `resolve_directory`: cannot traverse directory, "
    "rewrite the path without the use of `../`";

// Values and rejections share one field, so a command that succeeded with a string beginning
// "error: " would compare equal to a rejection with the same text.
struct Case {
  std::string command;
  Json body;
  Json expected;  // the value, or "error: " + the rejection
};

// Rows run in order against the same shell, and EXPECT_EQ lets the remaining rows run after a
// mismatch. The trace names the command and body, since the failing line number is the same for
// every row.
void expect_cases(TestShell& shell, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " " + c.body.dump());
    EXPECT_EQ(page_sees(shell, "plugin:path|" + c.command, c.body), c.expected);
  }
}

// `value` is the JSON spelling of the rejected input, so a string keeps its quotes: the body value
// "15" is passed here as `"15"`, while the number 24 is passed as `24`.
std::string invalid_directory(const std::string& value) {
  return "error: invalid args `directory` for command `resolve_directory`: invalid value: " + value +
         kAllCodes;
}

// The shell is created before the suite's first test and deleted after its last, so whatever one
// test changes in it is seen by the next. Tests needing other machine settings use a plain TEST
// with a local shell.
class PathFamily : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_shell = new TestShell(); }
  static void TearDownTestSuite() {
    delete s_shell;
    s_shell = nullptr;
  }
  static inline TestShell* s_shell = nullptr;
};

TEST_F(PathFamily, EveryBaseDirectoryOnTheDefaultMachine) {
  const char* const kLocal = R"(C:\Users\user\AppData\Local)";
  const char* const kRoaming = R"(C:\Users\user\AppData\Roaming)";
  const std::string app_local = std::string(kLocal) + R"(\com.orlith.cloud)";
  const std::string app_roaming = std::string(kRoaming) + R"(\com.orlith.cloud)";
  // Covers codes 1 to 23 without a gap. Some codes share a folder: 2 and 5, 3 and 4, 13 and 14, 15
  // and 16. The comparison is exact, so the trailing backslash of code 12 matters, as does its
  // absence elsewhere.
  const std::vector<std::pair<int, Json>> folders = {
      {1, R"(C:\Users\user\Music)"},
      {2, kLocal},
      {3, kRoaming},
      {4, kRoaming},
      {5, kLocal},
      {6, R"(C:\Users\user\Documents)"},
      {7, R"(C:\Users\user\Downloads)"},
      {8, R"(C:\Users\user\Pictures)"},
      {9, R"(C:\Users\Public)"},
      {10, R"(C:\Users\user\Videos)"},
      {11, R"(C:\Program Files\Orlith)"},
      {12, R"(C:\Users\user\AppData\Local\Temp\)"},
      {13, app_roaming},
      {14, app_roaming},
      {15, app_local},
      {16, app_local},
      {17, app_local + R"(\logs)"},
      {18, R"(C:\Users\user\Desktop)"},
      {19, "error: unknown path"},
      {20, "error: unknown path"},
      {21, R"(C:\Users\user)"},
      {22, "error: unknown path"},
      {23, R"(C:\Users\user\AppData\Roaming\Microsoft\Windows\Templates)"},
  };
  for (const auto& [code, expected] : folders) {
    SCOPED_TRACE(code);
    // The body has no `path` key at all, which must give the bare folder.
    EXPECT_EQ(page_sees(*s_shell, "plugin:path|resolve_directory", Json{{"directory", code}}), expected);
  }
}

TEST_F(PathFamily, ResolveDirectoryWithAPathAndItsArgumentErrors) {
  // Appending adds a backslash but leaves the page's own slashes alone, hence `\a/b.txt`; an empty
  // or null path adds nothing. For code 11, a leading root becomes a `_root_` folder, and a drive
  // and `.` parts are dropped, so `D:\x\.\y` ends in `_root_\x\y`. The value 4294967311 is 2^32 +
  // 15: cut to 32 bits it would pass as the valid code 15, so the range check has to see the full
  // number.
  expect_cases(*s_shell, {
      {"resolve_directory", {{"directory", 15}, {"path", "a/b.txt"}},
       R"(C:\Users\user\AppData\Local\com.orlith.cloud\a/b.txt)"},
      {"resolve_directory", {{"directory", 15}, {"path", ""}}, R"(C:\Users\user\AppData\Local\com.orlith.cloud)"},
      {"resolve_directory", {{"directory", 15}, {"path", nullptr}}, R"(C:\Users\user\AppData\Local\com.orlith.cloud)"},
      // Outside the resource folder the ordinary append rule holds, prefixes and roots included.
      {"resolve_directory", {{"directory", 6}, {"path", R"(D:\x)"}}, R"(D:\x)"},
      {"resolve_directory", {{"directory", 6}, {"path", R"(\x)"}}, R"(C:\x)"},
      // The resource folder keeps whatever the page sends inside it.
      {"resolve_directory", {{"directory", 11}, {"path", R"(\icons\a.png)"}},
       R"(C:\Program Files\Orlith\_root_\icons\a.png)"},
      {"resolve_directory", {{"directory", 11}, {"path", R"(D:\x\.\y)"}}, R"(C:\Program Files\Orlith\_root_\x\y)"},
      {"resolve_directory", {{"directory", 11}, {"path", R"(..\a)"}}, kTraversal},
      {"resolve_directory", {{"directory", 6}, {"path", "a/../b"}}, kTraversal},
      // The path is checked before the folder is looked up.
      {"resolve_directory", {{"directory", 19}, {"path", "../x"}}, kTraversal},
      {"resolve_directory", {{"directory", 19}, {"path", "x"}}, "error: unknown path"},
      // The directory is read first.
      {"resolve_directory", {{"directory", 0}, {"path", "../x"}}, invalid_directory("0")},
      {"resolve_directory", {{"directory", 24}}, invalid_directory("24")},
      {"resolve_directory", {{"directory", -1}}, invalid_directory("-1")},
      {"resolve_directory", {{"directory", 4294967311u}}, invalid_directory("4294967311")},
      {"resolve_directory", {{"directory", 1.5}}, invalid_directory("1.5")},
      {"resolve_directory", {{"directory", "15"}}, invalid_directory(R"("15")")},
      {"resolve_directory", Json::object(), "error: command resolve_directory missing required key directory"},
      {"resolve_directory", {{"directory", 1}, {"path", 5}},
       "error: invalid args `path` for command `resolve_directory`: invalid type: integer `5`, expected a string"},
  });
}

TEST_F(PathFamily, PathArithmetic) {
  expect_cases(*s_shell, {
      {"resolve", {{"paths", Json::array()}}, R"(C:\Users\user)"},
      {"resolve", {{"paths", {"a", R"(..\..\b)"}}}, R"(C:\Users\b)"},
      {"resolve", {{"paths", {R"(D:\data)", "x/./y"}}}, R"(D:\data\x\y)"},
      {"normalize", {{"path", "a/./b/../c/"}}, R"(a\c\)"},
      {"normalize", {{"path", "."}}, "."},
      {"normalize", {{"path", ".."}}, ".."},
      {"join", {{"paths", {"a", "b", "..", "c"}}}, R"(a\c)"},
      {"join", {{"paths", Json::array()}}, ""},
      {"dirname", {{"path", R"(C:\dir\file.txt)"}}, R"(C:\dir)"},
      {"dirname", {{"path", R"(C:\)"}}, "error: path does not have a parent"},
      {"extname", {{"path", R"(C:\dir\file.txt)"}}, "txt"},
      {"extname", {{"path", R"(C:\dir\.profile)"}}, "error: path does not have an extension"},
      {"basename", {{"path", R"(C:\dir\file.txt)"}, {"ext", ".txt"}}, "file"},
      {"basename", {{"path", R"(C:\dir\file.txt)"}, {"ext", "txt"}}, "file."},
      {"basename", {{"path", R"(C:\dir\file.txt)"}, {"ext", nullptr}}, "file.txt"},
      {"basename", {{"path", R"(C:\dir\..)"}}, "error: path does not have a basename"},
      {"is_absolute", {{"path", R"(\dir)"}}, false},
      {"is_absolute", {{"path", R"(C:\dir)"}}, true},
      // A verbatim prefix goes where the ordinary spelling means the same path.
      {"normalize", {{"path", R"(\\?\C:\a\..\b)"}}, R"(C:\b)"},
  });
}

TEST_F(PathFamily, ArgumentErrors) {
  // A null body is reported like an empty object, as a missing key. For a list, the error names
  // the offending element's type but the key of the whole list.
  expect_cases(*s_shell, {
      {"normalize", Json::object(), "error: command normalize missing required key path"},
      {"normalize", nullptr, "error: command normalize missing required key path"},
      {"resolve", Json::object(), "error: command resolve missing required key paths"},
      {"join", {{"paths", "a"}},
       R"(error: invalid args `paths` for command `join`: invalid type: string "a", expected a sequence)"},
      {"join", {{"paths", {"a", 1}}},
       "error: invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
      {"basename", {{"path", "a"}, {"ext", false}},
       "error: invalid args `ext` for command `basename`: invalid type: boolean `false`, expected a string"},
      {"is_absolute", {{"path", Json::array()}},
       "error: invalid args `path` for command `is_absolute`: invalid type: sequence, expected a string"},
  });
  // A bytes payload has its own message, distinct from a missing key. It is checked outside the
  // table because a row's body is Json.
  EXPECT_EQ(page_sees(*s_shell, "plugin:path|dirname", RawBody{"abc"}),
            "error: command dirname expected a value for key path but the IPC call used a bytes payload");
}

TEST_F(PathFamily, PageScriptCarriesTheWindowsSeparators) {
  std::vector<Json> created = s_shell->observations("webview_created");
  // Must stop the test here, because `front()` on an empty vector is undefined.
  ASSERT_FALSE(created.empty());
  std::string path_script;
  for (const Json& script : created.front()["scripts"]) {
    const std::string source = script["source"].get<std::string>();
    // Scripts are recognised by their content, not their position; if several match, the last one
    // is kept.
    if (source.find("'path'") != std::string::npos) path_script = source;
  }
  // An empty string would pass the placeholder check below without proving anything, so the test
  // ends here when no script matched.
  ASSERT_FALSE(path_script.empty()) << "no page script defines plugins.path";
  // The placeholder prefix must be gone, meaning each template value was filled in.
  EXPECT_EQ(path_script.find("__SHELL_TEMPLATE_"), std::string::npos);
  // Each value is written as JSON.parse of its JSON text.
  EXPECT_NE(path_script.find(R"(sep: JSON.parse("\"\\\\\""))"), std::string::npos) << path_script;
  // Two layers of quoting are undone in turn: the script literal `"\";\""` yields the JSON text
  // `";"`, which parses to a single semicolon. For `sep`, four backslashes become two and then
  // one.
  EXPECT_NE(path_script.find(R"(delimiter: JSON.parse("\";\""))"), std::string::npos) << path_script;
}

TEST(PathFamilyMachine, FoldersTheSystemCannotSupply) {
  // A null entry stands for a folder, or current directory, that the system fails to return.
  TestShell shell(Json{{"knownFolders", {{"LocalAppData", nullptr}, {"Documents", nullptr}}},
                       {"cwd", nullptr}});
  // Codes 15 and 17 fail because they lie under LocalAppData, while 13 lies under the roaming
  // folder and still resolves. `resolve` fails even for the absolute `C:\x`, since it needs the
  // current directory before looking at its arguments; `normalize` never needs it.
  expect_cases(shell, {
      {"resolve_directory", {{"directory", 6}}, "error: unknown path"},
      {"resolve_directory", {{"directory", 15}}, "error: unknown path"},
      {"resolve_directory", {{"directory", 17}, {"path", "x"}}, "error: unknown path"},
      {"resolve_directory", {{"directory", 13}}, R"(C:\Users\user\AppData\Roaming\com.orlith.cloud)"},
      {"resolve", {{"paths", {R"(C:\x)"}}},
       "error: failed to read current dir: The system cannot find the path specified. (os error 3)"},
      {"normalize", {{"path", "a"}}, "a"},
  });
}

TEST(PathFamilyMachine, VerbatimFoldersAreGivenInTheOrdinaryForm) {
  // Covers both verbatim spellings: `\\?\C:\` loses its prefix, and `\\?\UNC\server\share` becomes
  // `\\server\share`.
  TestShell shell(Json{{"exeDir", R"(\\?\C:\Program Files\Orlith)"},
                       {"knownFolders", {{"Music", R"(\\?\UNC\server\share\Music)"}}},
                       {"cwd", R"(\\?\D:\work)"}});
  // The ordinary form is expected both for a bare folder and for one with a path appended, and
  // also when the current directory is the base, as in `D:\work\x`.
  expect_cases(shell, {
      {"resolve_directory", {{"directory", 11}}, R"(C:\Program Files\Orlith)"},
      {"resolve_directory", {{"directory", 11}, {"path", "a"}}, R"(C:\Program Files\Orlith\a)"},
      {"resolve_directory", {{"directory", 1}}, R"(\\server\share\Music)"},
      {"resolve", {{"paths", {"x"}}}, R"(D:\work\x)"},
  });
}

}  // namespace
}  // namespace orlith::testing
