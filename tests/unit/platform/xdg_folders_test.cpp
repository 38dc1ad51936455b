// Where the Linux build keeps its folders: the XDG base directories, the base folders pages name
// by number, and the web view's profile folder, on a Linux machine made up for each test.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/path/base_directory.hpp"
#include "platform/xdg_folders.hpp"
#include "window/webview_environment.hpp"

namespace orlith {
namespace {

using Folder = std::optional<std::string>;
// The last part of the application's own folders in the expected paths below.
constexpr const char* kIdentifier = "com.orlith.cloud";

// A Linux machine: its environment, the user folders its backend reports, and a record of the
// folders the shell creates.
class FakeLinux final : public OsServices {
 public:
  // The transparent comparator lets environment() search with a string_view without building a
  // string first.
  std::map<std::string, std::string, std::less<>> env;
  std::map<KnownFolder, std::string> known;
  std::set<std::string> existing;
  // Lists requests in call order, including repeats, where the set above only tells which folders
  // exist.
  std::vector<std::string> created;

  Result<void> random_bytes(std::span<std::uint8_t> out) override {
    // A fixed value keeps every run the same.
    for (std::uint8_t& byte : out) byte = 7;
    return {};
  }
  std::optional<std::string> environment(std::string_view name) const override {
    const auto found = env.find(name);
    // A missing variable gives nullopt while one set to "" gives an empty string, so tests can
    // tell unset from empty.
    if (found == env.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::string> known_folder(KnownFolder folder) const override {
    const auto found = known.find(folder);
    if (found == known.end()) return std::nullopt;
    return found->second;
  }
  std::string temp_dir() const override { return "/tmp"; }
  std::string executable_dir() const override { return "/opt/orlith"; }
  Result<std::string> current_dir() const override { return std::string("/home/ana"); }
  bool directory_exists(const std::string& path) const override { return existing.contains(path); }
  Result<void> create_directories(const std::string& path) override {
    created.push_back(path);
    // A folder created here is reported by directory_exists from then on.
    existing.insert(path);
    return {};
  }
  void write_stderr_line(std::string_view) override {}
  void set_current_thread_name(std::string_view) override {}
  void make_process_dpi_aware() override {}
  Result<void> run_on_new_thread(std::string_view, std::size_t, std::function<void()> body) override {
    // The body runs on the calling thread and has finished when the call returns, so tests need no
    // waiting or locking.
    body();
    return {};
  }
};

// A desktop in German: the user folders have their translated names, so any folder that is
// not read from the backend would show.
FakeLinux german_desktop() {
  FakeLinux os;
  // HOME is the only variable set, so the XDG folders start from their defaults until a test adds
  // more.
  os.env = {{"HOME", "/home/ana"}};
  os.known = {
      {KnownFolder::Music, "/home/ana/Musik"},          {KnownFolder::Documents, "/home/ana/Dokumente"},
      {KnownFolder::Downloads, "/home/ana/Downloads"},  {KnownFolder::Pictures, "/home/ana/Bilder"},
      {KnownFolder::Public, "/home/ana/Öffentlich"},    {KnownFolder::Videos, "/home/ana/Videos"},
      {KnownFolder::Desktop, "/home/ana/Schreibtisch"}, {KnownFolder::Templates, "/home/ana/Vorlagen"},
      {KnownFolder::Profile, "/home/ana"},
  };
  return os;
}

void expect_codes(const OsServices& os, const std::vector<std::pair<int, Folder>>& expected) {
  // Asks for the full table, so a code cannot be left out unnoticed. A failed ASSERT leaves this
  // helper only, not the test that called it.
  ASSERT_EQ(expected.size(), 23u);
  const BaseFolderLookup lookup = base_folder_lookup(PathStyle::Posix);
  for (const auto& [code, folder] : expected) {
    SCOPED_TRACE(code);
    // The numbers are cast straight to the enumeration, which ties each number a page may send to
    // its folder; renumbering the enumeration fails here.
    EXPECT_EQ(lookup(static_cast<BaseDirectory>(code), os, kIdentifier), folder);
  }
}

TEST(XdgFolders, AVariableCountsOnlyWhenItHoldsAnAbsolutePath) {
  struct Base {
    const char* variable;
    Folder (*lookup)(const OsServices&);
    // XDG_RUNTIME_DIR is the one base here without a default, so an unusable value leaves nothing.
    Folder fallback;  // what an unusable value leaves
  };
  const Base bases[] = {
      {"XDG_DATA_HOME", xdg_data_home, "/home/ana/.local/share"},
      {"XDG_CONFIG_HOME", xdg_config_home, "/home/ana/.config"},
      {"XDG_CACHE_HOME", xdg_cache_home, "/home/ana/.cache"},
      {"XDG_BIN_HOME", xdg_bin_home, "/home/ana/.local/bin"},
      {"XDG_RUNTIME_DIR", xdg_runtime_dir, std::nullopt},
  };
  struct Value {
    Folder text;  // none: the variable is unset
    bool usable;
  };
  const Value values[] = {
      {std::nullopt, false},
      {"", false},
      {"state/x", false},
      {"./x", false},
      {"~/x", false},  // nothing expands a tilde in the environment
      {" /x", false},
      {"/srv/x", true},
      {"/srv/x/", true},  // kept as the environment spells it
      {"/", true},
  };
  for (const Base& base : bases) {
    for (const Value& value : values) {
      SCOPED_TRACE(std::string(base.variable) + "=" + value.text.value_or("(unset)"));
      // A new machine for each pair, so a value set for one case cannot leak into the next.
      FakeLinux os = german_desktop();
      // An empty string is still a value here: it sets the variable to "", which is a different
      // case from leaving it unset.
      if (value.text) os.env[base.variable] = *value.text;
      // A usable value comes back character for character, so "/srv/x/" keeps its slash; an
      // unusable one gives the same answer as no value.
      EXPECT_EQ(base.lookup(os), value.usable ? value.text : base.fallback);
    }
  }
}

// An absolute HOME wins over the profile folder; an unset, empty or relative one gives way to it.
// Defaults are joined with a single slash, so "/home/ana/" gives "/home/ana/.local/share" and "/"
// gives "/.local/share". When both sources are unusable, home and data home are both missing.
TEST(XdgFolders, HomeIsHomeElseTheProfileFolderAndTheDefaultsLieBelowIt) {
  struct Case {
    Folder home_variable;
    Folder profile;
    Folder home;
    Folder data_home;
  };
  const Case cases[] = {
      {"/home/ana", "/home/other", "/home/ana", "/home/ana/.local/share"},
      {std::nullopt, "/home/p", "/home/p", "/home/p/.local/share"},
      {"", "/home/p", "/home/p", "/home/p/.local/share"},
      {"ana", "/home/p", "/home/p", "/home/p/.local/share"},
      {"/home/ana/", std::nullopt, "/home/ana/", "/home/ana/.local/share"},
      {"/", std::nullopt, "/", "/.local/share"},
      {"ana", "p", std::nullopt, std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("HOME=" + c.home_variable.value_or("(unset)") + " profile=" + c.profile.value_or("(none)"));
    // Starts empty instead of from german_desktop(), so the case alone decides where home comes
    // from.
    FakeLinux os;
    if (c.home_variable) os.env["HOME"] = *c.home_variable;
    if (c.profile) os.known[KnownFolder::Profile] = *c.profile;
    EXPECT_EQ(xdg_home(os), c.home);
    EXPECT_EQ(xdg_data_home(os), c.data_home);
  }
}

// Mixes the sources in one table: the cache folder from its variable, the configuration folder
// from its default because the variable is empty, and the translated user folders from the
// backend. An English name such as Music in a result would mean that a path was guessed.
TEST(PosixBaseFolder, EveryCodeOnALinuxDesktop) {
  FakeLinux os = german_desktop();
  os.env["XDG_CACHE_HOME"] = "/var/cache/ana";
  os.env["XDG_CONFIG_HOME"] = "";  // empty counts as unset
  os.env["XDG_RUNTIME_DIR"] = "/run/user/1000";
  // Windows folders that mean nothing here, should a backend report them anyway.
  os.known[KnownFolder::LocalAppData] = "/wrong/local";
  // If either of these two were consulted, a path under /wrong would appear in the table.
  os.known[KnownFolder::RoamingAppData] = "/wrong/roaming";
  // XDG_DATA_HOME is unset, so this default is the root for codes 4, 5, 14, 15, 17 and 20.
  const std::string data = "/home/ana/.local/share";
  expect_codes(os, {
      {1, "/home/ana/Musik"},
      {2, "/var/cache/ana"},
      {3, "/home/ana/.config"},
      {4, data},
      {5, data},
      {6, "/home/ana/Dokumente"},
      {7, "/home/ana/Downloads"},
      {8, "/home/ana/Bilder"},
      {9, "/home/ana/Öffentlich"},
      {10, "/home/ana/Videos"},
      {11, "/opt/orlith"},
      {12, "/tmp"},
      {13, "/home/ana/.config/com.orlith.cloud"},
      {14, data + "/com.orlith.cloud"},
      {15, data + "/com.orlith.cloud"},
      {16, "/var/cache/ana/com.orlith.cloud"},
      {17, data + "/com.orlith.cloud/logs"},
      {18, "/home/ana/Schreibtisch"},
      {19, "/home/ana/.local/bin"},
      {20, data + "/fonts"},
      {21, "/home/ana"},
      {22, "/run/user/1000"},
      {23, "/home/ana/Vorlagen"},
  });
}

// A missing base must make the folders below it missing too, not turn them into relative paths:
// without a cache folder, code 16 has no value either. The program's folder and the temporary
// folder do not depend on home and remain.
TEST(PosixBaseFolder, WithoutAHomeOnlyFoldersNamedOutrightRemain) {
  FakeLinux os;  // no HOME, no profile, no user folders
  // The closing slash shows two rules at once: codes 4 and 5 return it as written, while code 14
  // is joined as "/srv/data/com.orlith.cloud" without doubling it.
  os.env["XDG_DATA_HOME"] = "/srv/data/";
  os.env["XDG_CACHE_HOME"] = "cache";  // relative, and there is no home to fall back to
  expect_codes(os, {
      {1, std::nullopt},
      {2, std::nullopt},
      {3, std::nullopt},
      {4, "/srv/data/"},
      {5, "/srv/data/"},
      {6, std::nullopt},
      {7, std::nullopt},
      {8, std::nullopt},
      {9, std::nullopt},
      {10, std::nullopt},
      {11, "/opt/orlith"},
      {12, "/tmp"},
      {13, std::nullopt},
      {14, "/srv/data/com.orlith.cloud"},
      {15, "/srv/data/com.orlith.cloud"},
      {16, std::nullopt},
      {17, "/srv/data/com.orlith.cloud/logs"},
      {18, std::nullopt},
      {19, std::nullopt},
      {20, "/srv/data/fonts"},
      {21, std::nullopt},
      {22, std::nullopt},
      {23, std::nullopt},
  });
}

ShellConfig product_config() {
  ShellConfig config;
  // The expected folder names need the identifier alone; the other settings keep their defaults.
  config.identifier = kIdentifier;
  return config;
}

PlatformTraits traits_for(PathStyle style) {
  PlatformTraits traits;
  traits.path_style = style;
  return traits;  // the data base variable stays LOCALAPPDATA, which Linux must not read
}

// The web view's profile goes into the application's folder below the data home, following the
// rules tested above. A relative or empty XDG_DATA_HOME falls back to HOME, and with neither
// usable the call fails with a message that names both variables.
TEST(PrepareDataFolder, OnLinuxTheProfileLivesInTheDataHome) {
  constexpr const char* kUnknown =
      "the per-user data folder is unknown: neither XDG_DATA_HOME nor HOME is an absolute path";
  struct Case {
    // Becomes the machine's whole environment, so variables not listed are unset.
    std::map<std::string, std::string, std::less<>> env;
    std::string expected;  // the folder, or the error text
  };
  const Case cases[] = {
      {{{"HOME", "/home/ana"}}, "/home/ana/.local/share/com.orlith.cloud"},
      {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/srv/data/"}}, "/srv/data/com.orlith.cloud"},
      {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "data"}}, "/home/ana/.local/share/com.orlith.cloud"},
      {{{"HOME", "/home/ana"}, {"XDG_DATA_HOME", ""}}, "/home/ana/.local/share/com.orlith.cloud"},
      {{{"XDG_DATA_HOME", "/srv/data"}}, "/srv/data/com.orlith.cloud"},
      {{{"LOCALAPPDATA", "/srv/local"}}, kUnknown},
      {{{"HOME", "ana"}, {"XDG_DATA_HOME", "data"}}, kUnknown},
      {{}, kUnknown},
  };
  const ShellConfig config = product_config();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeLinux os;
    os.env = c.env;
    const auto folder = prepare_data_folder(WindowSettings{}, config, traits_for(PathStyle::Posix), os);
    // The first character tells the two kinds of expectation apart: folders here begin with a
    // slash, the error text with a letter.
    if (c.expected.starts_with('/')) {
      ASSERT_TRUE(folder.has_value()) << folder.error().message;
      EXPECT_EQ(*folder, c.expected);
      // Exactly one request, for the full path: parent folders are not asked for separately, and
      // nothing else is created.
      EXPECT_EQ(os.created, std::vector<std::string>{c.expected});
      // Pages find the profile folder as the application's local data folder.
      EXPECT_EQ(base_folder_lookup(PathStyle::Posix)(BaseDirectory::AppLocalData, os, kIdentifier), *folder);
    } else {
      ASSERT_FALSE(folder.has_value()) << *folder;
      EXPECT_EQ(folder.error().message, c.expected);
      // An unknown data folder is reported before anything has been created.
      EXPECT_TRUE(os.created.empty());
    }
  }
}

TEST(PrepareDataFolder, WindowsStillReadsItsOneVariable) {
  const ShellConfig config = product_config();
  FakeLinux os;
  // Both variables would be usable on Linux, so the failure below shows that the Windows path
  // style ignores them.
  os.env = {{"HOME", "/home/ana"}, {"XDG_DATA_HOME", "/srv/data"}};
  const auto missing = prepare_data_folder(WindowSettings{}, config, traits_for(PathStyle::Windows), os);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message, "the per-user data folder is unknown: LOCALAPPDATA is not set");

  // The same machine with one variable added, so the change of outcome comes from LOCALAPPDATA
  // alone.
  os.env["LOCALAPPDATA"] = R"(C:\Users\ana\AppData\Local)";
  const auto folder = prepare_data_folder(WindowSettings{}, config, traits_for(PathStyle::Windows), os);
  ASSERT_TRUE(folder.has_value()) << folder.error().message;
  // The path style, not the system running the test, picks the separator: the identifier is joined
  // with a backslash.
  EXPECT_EQ(*folder, R"(C:\Users\ana\AppData\Local\com.orlith.cloud)");
}

}  // namespace
}  // namespace orlith
