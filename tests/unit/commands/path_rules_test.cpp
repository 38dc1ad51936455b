/*
 * Checks two sets of path rules, Windows and POSIX, through one shared interface. Tables pair
 * literal inputs with exact expected strings or flags, and loops feed them to the rules, where a
 * failed row is traced and the rest still run. Fallible lookups are first flattened to text, so
 * results and errors compare alike. The closing test builds pseudo-random paths and holds
 * normalize to a small model built on parse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/path/posix_path_rules.hpp"
#include "commands/path/windows_path_rules.hpp"

namespace orlith {
namespace {

// Bound once during static initialisation and shared by the tests, which reach the rules only
// through const references.
const PathRules& win = windows_path_rules();
const PathRules& posix = posix_path_rules();

// The "error: " part is what shown() puts in front, so the rest of each constant must match the
// rule's message exactly.
constexpr std::string_view kNoParent = "error: path does not have a parent";
constexpr std::string_view kNoExtension = "error: path does not have an extension";
constexpr std::string_view kNoBasename = "error: path does not have a basename";

// Lets one table column hold either a result or the failure a page would see.
std::string shown(const Result<std::string>& result) {
  // Success comes back unprefixed, which keeps an empty result apart from a failure: dirname of
  // "a" shows as "", while dirname of "" shows as kNoParent.
  return result ? *result : "error: " + result.error().message;
}

struct Case {
  std::string_view input;
  std::string_view expected;
};

struct ListCase {
  // Owned strings in a vector, so a row can be handed to join or resolve as it stands.
  std::vector<std::string> pieces;
  std::string_view expected;
};

struct BoolCase {
  std::string_view input;
  bool expected;
};

struct PairCase {
  std::string_view first;
  std::string_view second;
  std::string_view expected;
};

TEST(WindowsPathRules, Normalize) {
  // A ".." with nothing left to take back is dropped even in a relative path, so "../a" becomes
  // "a". Only a bare "." or ".." survives as itself; "./" and "a/b/../../.." come out empty. In
  // "a/./b/../c/" the ".." removes b, leaving a and c, and the trailing separator stays.
  const Case cases[] = {
      {"a/./b/../c/", R"(a\c\)"},
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"./", ""},
      {"../a", "a"},
      {"a/b/../../..", ""},
      {R"(a//b\\\c)", R"(a\b\c)"},
      {"/", R"(\)"},
      {R"(\dir\..\..)", R"(\)"},
      {R"(C:\..)", R"(C:\)"},
      {R"(C:\a\..\..\b)", R"(C:\b)"},
      {"c:/Users/./x/", R"(c:\Users\x\)"},
      {"C:", "C:"},
      {"C:.", "C:"},
      {"C:x", "C:x"},
      {R"(C:..\x)", "C:x"},
      {R"(\\server\share\x\..\..)", R"(\\server\share\)"},
      {"//server/share/x", R"(\\server\share\x)"},
      {R"(\\server\share)", R"(\\server\share)"},
      // ".." right after "\\" is a server name, not a step up.
      {R"(\\..\x)", R"(\\..\x)"},
      // Without a share the leading separators are only a root.
      {R"(\\server)", R"(\server)"},
      {R"(\\server\)", R"(\server\)"},
      {R"(\\.\COM1)", R"(\\.\COM1)"},
      {R"(\\.\C:\a\..\b)", R"(\\.\C:\b)"},
      // A verbatim prefix goes where the ordinary spelling means the same.
      {R"(\\?\C:\a\..\b)", R"(C:\b)"},
      {R"(\\?\C:\a\)", R"(C:\a\)"},
      {R"(\\?\C:\)", R"(C:\)"},
      {R"(\\?\UNC\srv\shr\x)", R"(\\srv\shr\x)"},
      {R"(\\?\unc\srv\shr\x)", R"(\\srv\shr\x)"},
      {"//?/C:/x", R"(C:\x)"},
      // ... and stays where it does not.
      {R"(\\?\C:)", R"(\\?\C:)"},
      {R"(\\?\UNC\srv\shr)", R"(\\?\UNC\srv\shr)"},
      {R"(\\?\C:\dir\NUL)", R"(\\?\C:\dir\NUL)"},
      {R"(\\?\C:\dir\com1.txt)", R"(\\?\C:\dir\com1.txt)"},
      {R"(\\?\C:\dir\a.)", R"(\\?\C:\dir\a.)"},
      {R"(\\?\C:\a \b)", R"(\\?\C:\a \b)"},
      {R"(\\?\C:\a<b)", R"(\\?\C:\a<b)"},
      {R"(\\?\UNC\s?\shr\x)", R"(\\?\UNC\s?\shr\x)"},
      {R"(\\?\Volume{1234}\x)", R"(\\?\Volume{1234}\x)"},
      {R"(\\?\C:x)", R"(\\?\C:x)"},
      {R"(\\?\C:\console\nul-ish)", R"(C:\console\nul-ish)"},
  };
  for (const Case& c : cases) {
    // Adds the row's input to a failure message, since the line number is the same for the whole
    // table.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(win.normalize(c.input), c.expected);
  }
}

TEST(WindowsPathRules, VerbatimPrefixStaysWhenTheOrdinaryPathWouldBeTooLong) {
  // The ordinary form must fit in MAX_PATH (260 UTF-16 units with the terminating NUL).
  const std::string folder(200, 'd');
  // Drive and root take 3 units, the folder 200, a separator 1 and the name 55, which makes 259;
  // the NUL brings it to exactly 260.
  const std::string fits = "C:\\" + folder + "\\" + std::string(55, 'f');  // 259 units
  // One unit more gives 261 with the NUL, so this path has to keep its prefix.
  const std::string too_long = fits + "f";
  EXPECT_EQ(win.normalize("\\\\?\\" + fits), fits);
  EXPECT_EQ(win.normalize("\\\\?\\" + too_long), "\\\\?\\" + too_long);
  // The limit counts UTF-16 units, not bytes: "é" is two bytes and one unit.
  std::string accented = "C:\\";
  // The path ends at 203 units but 403 bytes, so a limit that counted bytes would wrongly keep the
  // prefix. Writing the bytes as escapes keeps the test independent of the source file's encoding.
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(win.normalize("\\\\?\\" + accented), accented);
}

TEST(WindowsPathRules, Join) {
  // Empty pieces add no separator, so "", "a", "" gives "a". A bare drive does get one: "C:" and
  // "x" become C:\x, whereas append and resolve leave such a pair drive-relative.
  const ListCase cases[] = {
      {{"a", "b", "..", "c"}, R"(a\c)"},
      {{}, ""},
      {{"..", ".."}, ""},
      {{"a/", "b/"}, R"(a\b)"},
      // An absolute piece is concatenated, not a new start.
      {{"a", R"(\b)"}, R"(a\b)"},
      {{R"(C:\x)", R"(D:\y)"}, R"(C:\x\D:\y)"},
      {{"C:", "x"}, R"(C:\x)"},
      {{"", "a", ""}, "a"},
      {{R"(\\?\C:\)", "a"}, R"(C:\a)"},
  };
  for (const ListCase& c : cases) {
    // Rows are named by their expected text because a vector of pieces cannot be streamed into the
    // trace.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(win.join(c.pieces), c.expected);
  }
}

TEST(WindowsPathRules, Resolve) {
  struct ResolveCase {
    std::string_view cwd;
    std::vector<std::string> pieces;
    std::string_view expected;
  };
  const ResolveCase cases[] = {
      {R"(C:\Users\user)", {}, R"(C:\Users\user)"},
      {R"(C:\Users\user\)", {""}, R"(C:\Users\user)"},
      {R"(C:\Users\user)", {"a", R"(..\..\b)"}, R"(C:\Users\b)"},
      {R"(C:\Users\user)", {R"(..\..\..\..)"}, R"(C:\)"},
      // A piece with a prefix replaces everything before it.
      {R"(C:\Users\user)", {R"(D:\data)", "x"}, R"(D:\data\x)"},
      {R"(C:\Users\user)", {"//server/share/x"}, R"(\\server\share\x)"},
      // A bare drive names that drive's current folder.
      {R"(C:\Users\user)", {"D:", "x"}, "D:x"},
      // A rooted piece keeps only the prefix.
      {R"(C:\Users\user)", {R"(\tmp)", "x"}, R"(C:\tmp\x)"},
      {R"(\\server\share\dir)", {"/x"}, R"(\\server\share\x)"},
      {R"(C:\Users\user)", {R"(D:\data)", R"(\x)"}, R"(D:\x)"},
      {R"(\\?\C:\base)", {"a/b"}, R"(C:\base\a\b)"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(win.resolve(c.cwd, c.pieces), c.expected);
  }
}

TEST(WindowsPathRules, Dirname) {
  // The last component is cut off without resolving "..", so "a/b/.." gives a\b and not the parent
  // of a. A trailing separator does not count as a component. A lone name has an empty parent,
  // which is a success; only a path with no component at all fails.
  const Case cases[] = {
      {R"(C:\dir\file.txt)", R"(C:\dir)"},
      {R"(C:\file)", R"(C:\)"},
      {"C:file", "C:"},
      {"a/b/", "a"},
      {"a/b/..", R"(a\b)"},
      {"a", ""},
      {".", ""},
      {"./a", "."},
      {R"(\\server\share\x)", R"(\\server\share\)"},
      {R"(\\?\C:\dir\f)", R"(C:\dir)"},
      {"", kNoParent},
      {R"(C:\)", kNoParent},
      {"C:", kNoParent},
      {R"(\)", kNoParent},
      {R"(\\server\share)", kNoParent},
      {R"(\\?\C:\)", kNoParent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(win.dirname(c.input)), c.expected);
  }
}

TEST(WindowsPathRules, Basename) {
  struct BasenameCase {
    std::string_view path;
    std::optional<std::string_view> ext;
    std::string_view expected;
  };
  // The extension is a plain suffix, dot included if wanted: ".txt" leaves "file" but "txt" leaves
  // "file.". It is removed once at most, and a suffix that does not match changes nothing. A final
  // "." is skipped, so "a/." yields "a", but a final ".." has no basename.
  const BasenameCase cases[] = {
      {R"(C:\dir\file.txt)", ".txt", "file"},
      {R"(C:\dir\file.txt)", "txt", "file."},
      {R"(C:\dir\file.txt)", std::nullopt, "file.txt"},
      {R"(C:\dir\file.txt)", ".md", "file.txt"},
      {R"(C:\dir\file.txt.txt)", ".txt", "file.txt"},
      {"a/b/", std::nullopt, "b"},
      {"a/.", std::nullopt, "a"},
      {"C:x", std::nullopt, "x"},
      {R"(\\server\share\f)", std::nullopt, "f"},
      {"", std::nullopt, kNoBasename},
      {".", std::nullopt, kNoBasename},
      {"..", std::nullopt, kNoBasename},
      {"a/..", std::nullopt, kNoBasename},
      {R"(C:\)", std::nullopt, kNoBasename},
      {"C:", std::nullopt, kNoBasename},
      {R"(\\server\share)", std::nullopt, kNoBasename},
  };
  for (const BasenameCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shown(win.basename(c.path, c.ext)), c.expected);
  }
}

TEST(WindowsPathRules, Extname) {
  // The extension is what follows the last dot of the basename, unless that dot is its first
  // character. So ".profile" has none, "..a" has "a", and "file." has an empty one, which is a
  // success and not an error.
  const Case cases[] = {
      {R"(C:\dir\file.txt)", "txt"},
      {"a.tar.gz", "gz"},
      {"file.", ""},
      {"..a", "a"},
      {".a.b", "b"},
      {"a.b/", "b"},
      {R"(C:\dir\.profile)", kNoExtension},
      {R"(dir.d\file)", kNoExtension},
      {"a/..", kNoExtension},
      {"a.b/.", "b"},
      {"", kNoExtension},
      {"C:", kNoExtension},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(win.extname(c.input)), c.expected);
  }
}

TEST(WindowsPathRules, IsAbsolute) {
  const BoolCase cases[] = {
      {R"(C:\x)", true},
      {"C:/x", true},
      {R"(C:\)", true},
      {"C:x", false},
      {"C:", false},
      {R"(\dir)", false},
      {"/dir", false},
      {R"(\\server\share\x)", true},
      {"//server/share/x", true},
      {R"(\\server\share)", false},
      {R"(\\server)", false},
      {R"(\\?\C:\x)", true},
      {R"(\\?\C:)", true},
      {R"(\\?\Volume{1234})", true},
      {R"(\\.\C:\x)", true},
      {R"(\\.\COM1)", false},
      {"a", false},
      {"", false},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(win.is_absolute(c.input), c.expected);
  }
}

TEST(WindowsPathRules, ParentTraversal) {
  // Only a whole component equal to ".." counts, and the path is judged as written. Normalising
  // first would turn "a/../b" into "b" and lose the answer.
  const BoolCase cases[] = {
      {R"(..\a)", true},
      {"a/../b", true},
      {R"(a\..)", true},
      {R"(\\?\C:\a\..\b)", true},
      {"...", false},
      {"a..b", false},
      {"..a", false},
      {"a/./b", false},
      {"", false},
  };
  for (const BoolCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(win.has_parent_traversal(c.input), c.expected);
  }
}

TEST(WindowsPathRules, Append) {
  // Unlike join, an absolute second path replaces the first, and a rooted one keeps only its
  // prefix. Separators inside the second path are left alone, hence the mixed C:\base\a/b.
  const PairCase cases[] = {
      {R"(C:\base)", "a/b", R"(C:\base\a/b)"},
      {R"(C:\base\)", "x", R"(C:\base\x)"},
      {R"(C:\base)", "", R"(C:\base)"},
      {R"(C:\base)", R"(D:\x)", R"(D:\x)"},
      {R"(C:\base)", R"(\\srv\shr)", R"(\\srv\shr)"},
      {R"(C:\base)", R"(\x)", R"(C:\x)"},
      {"C:", "x", "C:x"},
      {"", "x", "x"},
      {R"(\\?\C:\base)", "x", R"(C:\base\x)"},
  };
  for (const PairCase& c : cases) {
    // The copies are needed because string_view has no operator+ for building the label.
    SCOPED_TRACE(std::string(c.first) + " + " + std::string(c.second));
    EXPECT_EQ(win.append(c.first, c.second), c.expected);
  }
}

TEST(WindowsPathRules, AppendConfinedStaysInsideTheFolder) {
  constexpr std::string_view kFolder = R"(C:\Program Files\Orlith)";
  // A prefix is dropped, a root becomes _root_ and each ".." becomes _up_ in place of a step. The
  // ".." is not cancelled against its neighbour: ..\a\.. turns into _up_\a\_up_. Thus \icons\a.png
  // and icons/a.png end up in different folders.
  const Case cases[] = {
      {R"(\icons\a.png)", R"(C:\Program Files\Orlith\_root_\icons\a.png)"},
      {"icons/a.png", R"(C:\Program Files\Orlith\icons\a.png)"},
      {R"(C:\x)", R"(C:\Program Files\Orlith\_root_\x)"},
      {"C:x", R"(C:\Program Files\Orlith\x)"},
      {R"(..\a\..)", R"(C:\Program Files\Orlith\_up_\a\_up_)"},
      {"./a/./b", R"(C:\Program Files\Orlith\a\b)"},
      {R"(\\server\share\x)", R"(C:\Program Files\Orlith\_root_\x)"},
      {R"(\\?\C:\x)", R"(C:\Program Files\Orlith\_root_\x)"},
      // Once "." is gone, "C:" must not read as a drive.
      {"./C:/x", R"(C:\Program Files\Orlith\C:\x)"},
      {"", kFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(win.append_confined(kFolder, c.input), c.expected);
  }
}

TEST(PosixPathRules, Normalize) {
  // Only "/" separates, so a\b is a single component that one ".." removes whole, and drive or
  // verbatim spellings pass through as ordinary names.
  const Case cases[] = {
      {"a/./b/../c/", "a/c/"},
      {".", "."},
      {"..", ".."},
      {"", ""},
      {"../a", "a"},
      {"/..", "/"},
      {"//a//b/", "/a/b/"},
      // A backslash is part of a name here.
      {R"(a\b/../c)", "c"},
      {R"(C:\x)", R"(C:\x)"},
      {R"(\\?\C:\x)", R"(\\?\C:\x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(posix.normalize(c.input), c.expected);
  }
}

TEST(PosixPathRules, JoinAndResolve) {
  // In the last row the backslash belongs to the name, so a separator is still added after it.
  const ListCase joins[] = {
      {{"a", "b", "..", "c"}, "a/c"},
      {{"/a", "/b"}, "/a/b"},
      {{"", "a"}, "a"},
      {{R"(a\)", "b"}, R"(a\/b)"},
  };
  for (const ListCase& c : joins) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(posix.join(c.pieces), c.expected);
  }
  // Here "/etc" restarts the path, where join would only have concatenated it. For "a" and
  // "../../b" the steps up remove a and then u, leaving /home/b.
  const ListCase resolves[] = {
      {{}, "/home/u"},
      {{"a", "../../b"}, "/home/b"},
      {{"/etc", "x"}, "/etc/x"},
      {{R"(C:\x)"}, R"(/home/u/C:\x)"},
  };
  for (const ListCase& c : resolves) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(posix.resolve("/home/u", c.pieces), c.expected);
  }
}

TEST(PosixPathRules, Components) {
  const Case dirnames[] = {
      {"/a/b", "/a"}, {"/a", "/"}, {"a", ""}, {R"(a\b)", ""}, {"/", kNoParent}, {"", kNoParent},
  };
  for (const Case& c : dirnames) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(posix.dirname(c.input)), c.expected);
  }
  const Case basenames[] = {
      {"/a/b.txt", "b.txt"}, {R"(a\b)", R"(a\b)"}, {"/", kNoBasename}, {"a/..", kNoBasename},
  };
  for (const Case& c : basenames) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(posix.basename(c.input, std::nullopt)), c.expected);
  }
  // Case has no column for an extension, so suffix removal is checked on its own.
  EXPECT_EQ(shown(posix.basename("/a/b.txt", ".txt")), "b");
  const Case extnames[] = {
      {"/a/b.c", "c"}, {"/a/.bashrc", kNoExtension}, {"/a.d/b", kNoExtension},
  };
  for (const Case& c : extnames) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(shown(posix.extname(c.input)), c.expected);
  }
}

TEST(PosixPathRules, AbsoluteAndTraversal) {
  const BoolCase absolutes[] = {
      {"/x", true}, {"//x", true}, {"x", false}, {R"(\x)", false}, {R"(C:\x)", false}, {"", false},
  };
  for (const BoolCase& c : absolutes) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(posix.is_absolute(c.input), c.expected);
  }
  // With backslashes as name characters, a\..\b is one component and holds no step up.
  const BoolCase traversals[] = {
      {"../a", true}, {"a/..", true}, {R"(a\..\b)", false}, {"...", false},
  };
  for (const BoolCase& c : traversals) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(posix.has_parent_traversal(c.input), c.expected);
  }
}

TEST(PosixPathRules, AppendAndConfine) {
  const PairCase appends[] = {
      {"/base", "a", "/base/a"},
      {"/base/", "x", "/base/x"},
      {"/base", "/x", "/x"},
      {"/base", "", "/base"},
      {"", "x", "x"},
  };
  for (const PairCase& c : appends) {
    SCOPED_TRACE(std::string(c.first) + " + " + std::string(c.second));
    EXPECT_EQ(posix.append(c.first, c.second), c.expected);
  }
  // There are no drive prefixes to strip here, so C:\x stays whole as a name under the folder.
  const Case confined[] = {
      {"/icons/a.png", "/opt/orlith/_root_/icons/a.png"},
      {"../a", "/opt/orlith/_up_/a"},
      {"a/./b", "/opt/orlith/a/b"},
      {R"(C:\x)", R"(/opt/orlith/C:\x)"},
  };
  for (const Case& c : confined) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(posix.append_confined("/opt/orlith", c.input), c.expected);
  }
}

}  // namespace
}  // namespace orlith

namespace orlith {
namespace {

// Normalising is the path taken apart, "." dropped, each ".." taking back the component before
// it, and written again (a trailing separator kept): held to that model over many paths made of
// the pieces that matter. A verbatim prefix may be written shorter, so those are left out.
std::string taken_apart_and_written(const PathRules& rules, std::string_view path) {
  // Prefix, root and component split are taken from parse, so this model tests that normalize
  // agrees with parse; the literal tables pin down the actual results. The kept views may point
  // into path or parts, so both must outlive the building of out.
  const PathParts parts = rules.parse(path);
  std::vector<std::string_view> kept;
  for (const std::string_view component : parts.components) {
    if (component == ".") continue;
    if (component == "..") {
      // With nothing kept the ".." simply vanishes, whether or not the path has a root.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  // Copied unchanged, so parse must already give the prefix in its normalised spelling, separators
  // included, for the two sides to match.
  std::string out = parts.prefix.text;
  if (parts.root) out += rules.sep();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += rules.sep();
    out.append(kept[i]);
  }
  // Returning here also stops the next step from adding a separator to an empty result, which
  // would turn "./" into a root.
  if (out.empty()) return path == "." || path == ".." ? std::string(path) : out;
  // The empty check must come first, as back() on an empty view is undefined. The test on out
  // avoids doubling the separator when only a root is left, as with "/../".
  if (!path.empty() && rules.is_separator(path.back()) && !rules.is_separator(out.back())) out += rules.sep();
  return out;
}

TEST(PathRules, NormalisingAgreesWithTakingThePathApart) {
  // Pieces are glued together with nothing between them, so neighbours can merge: "." and "." form
  // "..", and "//", "a", "/", "bc" form a share prefix on Windows. None contains "?", which is
  // what keeps verbatim prefixes out.
  const std::vector<std::string_view> pieces = {"a", "bc", ".", "..", "...", "/", "\\", "//", "C:",
                                                "\\\\srv\\share", "x y", ".hidden"};
  // A fixed seed makes each run produce the same paths, so a failure can be repeated. Unsigned
  // arithmetic wraps modulo 2^32 by definition.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, and the remainders taken below
    // would lean on them, so the lowest eight are discarded.
    return seed >> 8;
  };
  // Pointers, because an initializer list cannot hold references. The seed is not reset between
  // the two, so POSIX continues the sequence and sees different paths from Windows.
  for (const PathRules* rules : {&win, &posix}) {
    for (int round = 0; round < 20000; ++round) {
      std::string path;
      // Gives 0 to 8 pieces; zero covers the empty path.
      const std::uint32_t length = next() % 9;
      for (std::uint32_t i = 0; i < length; ++i) path += pieces[next() % pieces.size()];
      SCOPED_TRACE(path);
      // ASSERT ends the whole test at the first mismatch, so one broken rule does not report
      // thousands of failures.
      ASSERT_EQ(rules->normalize(path), taken_apart_and_written(*rules, path));
    }
  }
}

}  // namespace
}  // namespace orlith
