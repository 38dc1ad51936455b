// The backend's system services under Wine: monitors, known folders, the random source and its
// fallback, the DPI awareness chain, threads with a reserved stack, standard error, text
// conversion and the theme rule.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "backend_test_support.hpp"
#include "identity/package_information.hpp"
#include "platform/win32/dpi_awareness.hpp"
#include "platform/win32/random_source.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_theme.hpp"
#include "platform/win32/win32_window_system.hpp"

namespace orlith::win32 {
namespace {

using testing::expected_dpi;

TEST(Win32Monitors, TheVirtualDisplayIsOneMonitorAtTheRunsScale) {
  Win32EventLoop loop;
  // The system is given the loop at construction, so the loop is declared first and outlives it.
  Win32WindowSystem system(loop, nullptr);
  const auto monitors = system.monitors();
  ASSERT_EQ(monitors.size(), 1u);
  const MonitorInfo& only = monitors.front();
  EXPECT_EQ(only.bounds.position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(only.bounds.size.width, static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(only.bounds.size.height, static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_TRUE(only.bounds.contains(only.work_area.position));
  // 96 DPI is scale 1.0, so a run at 144 DPI expects 1.5 here.
  EXPECT_DOUBLE_EQ(only.scale_factor, expected_dpi() / 96.0);
  ASSERT_TRUE(only.name.has_value());
  EXPECT_TRUE(only.name->starts_with("\\\\.\\DISPLAY")) << *only.name;

  const auto primary = system.primary_monitor();
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->bounds, only.bounds);
  ASSERT_TRUE(system.monitor_from_point({5, 5}));
  EXPECT_FALSE(system.monitor_from_point({-100000, -100000}));  // no fallback to the nearest

  // The pointer is placed with the raw API and read back through the backend, so a conversion by
  // the scale factor would show as other numbers than 300 and 200.
  SetCursorPos(300, 200);
  const CursorPosition cursor = system.cursor_position();
  EXPECT_DOUBLE_EQ(cursor.x, 300);
  EXPECT_DOUBLE_EQ(cursor.y, 200);
}

TEST(Win32Os, KnownFoldersComeFromTheShell) {
  Win32Os os;
  const auto local = os.known_folder(KnownFolder::LocalAppData);
  ASSERT_TRUE(local);
  // An unset variable becomes "?", which matches no real path, so the comparison fails cleanly
  // instead of reading an empty optional.
  EXPECT_EQ(*local, os.environment("LOCALAPPDATA").value_or("?"));
  EXPECT_EQ(os.known_folder(KnownFolder::Profile), os.environment("USERPROFILE"));
  EXPECT_EQ(os.known_folder(KnownFolder::RoamingAppData), os.environment("APPDATA"));
  // These folders are checked for their shape alone, and the loop names the failing one by its
  // enum number.
  for (KnownFolder folder : {KnownFolder::Music, KnownFolder::Documents, KnownFolder::Downloads,
                             KnownFolder::Pictures, KnownFolder::Public, KnownFolder::Videos,
                             KnownFolder::Desktop, KnownFolder::Templates}) {
    const auto path = os.known_folder(folder);
    ASSERT_TRUE(path) << static_cast<int>(folder);
    // The size test comes first and keeps both index reads in bounds. A bare "C:\" has size 3 and
    // fails, so there must be something after the drive root.
    EXPECT_TRUE(path->size() > 3 && (*path)[1] == ':' && (*path)[2] == '\\') << *path;
  }
}

TEST(Win32Os, FoldersAndEnvironmentAreReadAsUtf8) {
  Win32Os os;
  const std::string base = os.temp_dir();
  ASSERT_FALSE(base.empty());
  EXPECT_EQ(base.back(), '\\');  // as the system reports it
  // \xC3\xA9 is é in UTF-8. Neither the accented folder nor a and b beneath it is expected to
  // exist, so one call has to make three levels.
  const std::string nested = base + "orlith-test-\xC3\xA9t\xC3\xA9\\a\\b";
  ASSERT_TRUE(os.create_directories(nested));
  EXPECT_TRUE(os.directory_exists(nested));
  EXPECT_FALSE(os.directory_exists(nested + "\\missing"));
  // The path goes through to_wide because a narrow string would be read in the process code page
  // and could name another folder. Removing the top level takes a and b with it.
  std::filesystem::remove_all(std::filesystem::path(to_wide(base + "orlith-test-\xC3\xA9t\xC3\xA9")));

  // A file in the way fails with the file system's error.
  const std::string file = base + "orlith-test-file";
  // CREATE_ALWAYS leaves an empty file in place of any earlier one. The handle is closed at once,
  // since its share mode of 0 would otherwise block other opens and make the failure below a
  // sharing error.
  CloseHandle(CreateFileW(to_wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  auto blocked = os.create_directories(file + "\\below");
  ASSERT_FALSE(blocked);
  EXPECT_NE(blocked.error().message.find("os error"), std::string::npos);
  DeleteFileW(to_wide(file).c_str());

  // GetEnvironmentVariableW returns 0 for an empty variable as well as for a missing one, so the
  // two are tested apart: an empty string here, nullopt for the unset name.
  SetEnvironmentVariableW(L"ORLITH_TEST_EMPTY", L"");
  SetEnvironmentVariableW(L"ORLITH_TEST_TEXT", L"\u00e9\u7a93");
  EXPECT_EQ(os.environment("ORLITH_TEST_EMPTY"), "");
  // U+00E9 takes two UTF-8 bytes and U+7A93 three, so the two UTF-16 units come back as five
  // bytes.
  EXPECT_EQ(os.environment("ORLITH_TEST_TEXT"), "\xC3\xA9\xE7\xAA\x93");
  EXPECT_EQ(os.environment("ORLITH_TEST_SURELY_UNSET"), std::nullopt);

  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(to_wide(os.executable_dir() + "\\"), std::wstring(module).substr(0, std::wstring(module).find_last_of(L'\\') + 1));
  EXPECT_TRUE(os.current_dir());
}

TEST(Win32RandomSource, WineHasNoProcessPrngSoTheFallbackServes) {
  const RandomSource system = RandomSource::from_system();
  EXPECT_FALSE(system.uses_process_prng());
  // Both buffers start as zeros, so a fill that reported success without writing would leave them
  // equal and fail the comparison.
  std::uint8_t first[32] = {}, second[32] = {};
  ASSERT_TRUE(system.fill(first));
  ASSERT_TRUE(system.fill(second));
  EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
}

// Writes 1, 2, 3 and so on, starting again at 1 for each call, so a test can recognise its bytes
// and see where a call began.
BOOL WINAPI counting_prng(PBYTE data, SIZE_T size) {
  for (SIZE_T i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i + 1);
  return TRUE;
}

TEST(Win32RandomSource, ProcessPrngIsUsedWhereTheSystemHasIt) {
  const RandomSource source(counting_prng);
  EXPECT_TRUE(source.uses_process_prng());
  std::uint8_t bytes[4] = {};
  ASSERT_TRUE(source.fill(bytes));
  EXPECT_EQ(bytes[0], 1);
  // A 4 in the last place means one call covered the whole buffer; a call for each byte would have
  // left 1 in all four.
  EXPECT_EQ(bytes[3], 4);
}

// Fakes of the chain's functions, answering from the table below.
struct ChainScript {
  std::vector<DWORD> context_errors;  // per call: 0 succeeds, else the last error
  HRESULT awareness_result = S_OK;
  // Serves both as the index of the next scripted error and as the count the cases check.
  int context_calls = 0;
};
// The fakes are plain function pointers and can carry no state of their own, so the script is a
// global that each case replaces before it calls the chain.
ChainScript g_chain;

// The requested context is ignored; the position of the call alone decides the answer. Calls past
// the end of the script fail with ERROR_INVALID_PARAMETER, so an unexpected extra call cannot pass
// for a success.
BOOL WINAPI fake_set_context(HANDLE) {
  const std::size_t call = static_cast<std::size_t>(g_chain.context_calls++);
  const DWORD error = call < g_chain.context_errors.size() ? g_chain.context_errors[call] : ERROR_INVALID_PARAMETER;
  SetLastError(error);
  return error == 0;
}
HRESULT WINAPI fake_set_awareness(int) { return g_chain.awareness_result; }
BOOL WINAPI fake_set_aware() { return TRUE; }

TEST(Win32DpiAwareness, TheChainTakesTheFirstCallThatWorks) {
  struct Case {
    const char* name;
    bool has_context, has_awareness, has_aware;
    std::vector<DWORD> context_errors;
    HRESULT awareness_result;
    DpiAwareness expected;
    int expected_context_calls;
  };
  // In the second row the first call fails, the second succeeds, and the result is V1 after 2
  // calls. The fourth row expects NotSet although the older functions are present and would
  // succeed: once the context function exists, its failure is not followed by a try of the older
  // ones. Access denied counts as set before, whichever function reports it.
  const Case cases[] = {
      {"v2 works", true, true, true, {0}, S_OK, DpiAwareness::PerMonitorV2, 1},
      {"v2 unknown, v1 works", true, true, true, {ERROR_INVALID_PARAMETER, 0}, S_OK, DpiAwareness::PerMonitorV1, 2},
      {"both denied: set before", true, true, true, {ERROR_INVALID_PARAMETER, ERROR_ACCESS_DENIED}, S_OK,
       DpiAwareness::AlreadySet, 2},
      {"both fail otherwise", true, true, true, {ERROR_INVALID_PARAMETER, ERROR_INVALID_PARAMETER}, S_OK,
       DpiAwareness::NotSet, 2},
      {"no context function", false, true, true, {}, S_OK, DpiAwareness::PerMonitor, 0},
      {"shcore denied", false, true, true, {}, E_ACCESSDENIED, DpiAwareness::AlreadySet, 0},
      {"only the oldest call", false, false, true, {}, S_OK, DpiAwareness::SystemAware, 0},
      {"none at all", false, false, false, {}, S_OK, DpiAwareness::NotSet, 0},
  };
  for (const Case& c : cases) {
    // A fresh script resets the call count too; without that, the second case would start at index
    // 1.
    g_chain = ChainScript{c.context_errors, c.awareness_result, 0};
    DpiAwarenessFunctions functions;
    // A function a case lacks is left as default construction made it, which stands for a system
    // that does not export it.
    if (c.has_context) functions.set_context = fake_set_context;
    if (c.has_awareness) functions.set_awareness = fake_set_awareness;
    if (c.has_aware) functions.set_aware = fake_set_aware;
    EXPECT_EQ(make_process_dpi_aware(functions), c.expected) << c.name;
    EXPECT_EQ(g_chain.context_calls, c.expected_context_calls) << c.name;
  }
}

TEST(Win32DpiAwareness, WineRunsEveryProcessPerMonitorAwareAlready) {
  Win32Os os;
  os.make_process_dpi_aware();
  EXPECT_EQ(os.dpi_awareness(), DpiAwareness::AlreadySet);
}

TEST(Win32Os, TheContextThreadReservesEightMebibytesAndIsNamed) {
  Win32Os os;
  ULONG_PTR low = 0, high = 0;
  DWORD thread = 0;
  // The lambda writes to locals by reference and they are read right after, so run_on_new_thread
  // must not return before the body has finished.
  ASSERT_TRUE(os.run_on_new_thread("shell-context-creation", 8u << 20, [&] {
    // These limits span the reserved range, not just the committed pages, so high - low is the
    // whole reserve: 8 << 20 = 8388608 bytes.
    GetCurrentThreadStackLimits(&low, &high);
    thread = GetCurrentThreadId();
  }));
  EXPECT_NE(thread, GetCurrentThreadId());
  EXPECT_EQ(high - low, 8u << 20);
  EXPECT_TRUE(name_thread(GetCurrentThread(), "main"));
}

TEST(Win32Os, AThreadThatCannotBeCreatedIsAnErrorAndItsBodyNeverRuns) {
  Win32Os os;
  bool ran = false;
  // 1 << 46 bytes is 64 TiB, a reserve the system is expected to refuse. The shift needs a 64-bit
  // size_t.
  auto result = os.run_on_new_thread("too big", std::size_t{1} << 46, [&] { ran = true; });
  ASSERT_FALSE(result);
  EXPECT_FALSE(ran);
  EXPECT_NE(result.error().message.find("os error"), std::string::npos) << result.error().message;
}

TEST(Win32Os, StandardErrorLinesGoWhereTheHandlePointsOrNowhere) {
  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  const HANDLE original = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, write);
  write_standard_error_line("Failed to setup app: \xC3\xA9");
  SetStdHandle(STD_ERROR_HANDLE, nullptr);
  write_standard_error_line("dropped");  // no handle: nothing happens, nothing fails
  // The real handle goes back before the checks, so a failure message can still reach standard
  // error.
  SetStdHandle(STD_ERROR_HANDLE, original);
  // With the write end closed, ReadFile returns even if nothing was written; left open, an empty
  // pipe would block the test.
  CloseHandle(write);
  char buffer[128] = {};
  DWORD count = 0;
  ReadFile(read, buffer, sizeof buffer, &count, nullptr);
  CloseHandle(read);
  // The line feed is added by the function, the é passes through as its UTF-8 bytes, and no trace
  // of "dropped" may follow.
  EXPECT_EQ(std::string(buffer, count), "Failed to setup app: \xC3\xA9\n");
}

TEST(Win32WideText, ConversionsRoundTripAndReplaceWhatIsIllFormed) {
  // U+1F600 is four bytes in UTF-8 and a surrogate pair in UTF-16, so this covers characters that
  // need two wide units.
  EXPECT_EQ(to_wide("\xF0\x9F\x98\x80 \xE7\xAA\x93"), L"\U0001F600 \u7a93");
  EXPECT_EQ(to_utf8(L"\U0001F600 \u7a93"), "\xF0\x9F\x98\x80 \xE7\xAA\x93");
  // The literal is split because \xFF followed by b would be read as one longer hex escape.
  EXPECT_EQ(to_wide("a\xFF" "b"), L"a\uFFFDb");
  const wchar_t lone[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  EXPECT_EQ(to_utf8(lone), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(to_wide(""), L"");
  // The explicit length of 3 carries the embedded zero through; a conversion that stopped at the
  // terminator would return just "a".
  EXPECT_EQ(to_utf8(std::wstring_view(L"a\0b", 3)), std::string("a\0b", 3));
}

TEST(Win32Theme, DarkOnlyWhereSupportedChosenAndNotInHighContrast) {
  struct Case {
    ThemeInputs inputs;
    SystemTheme expected;
  };
  // A stored 0 selects dark, while 1 or a missing value gives light. High contrast overrides a
  // stored 0. The last two rows differ in the build alone: 17763 supports dark, 17134 does not.
  const Case cases[] = {
      {{19045, 0u, false}, SystemTheme::Dark},
      {{19045, 1u, false}, SystemTheme::Light},
      {{19045, std::nullopt, false}, SystemTheme::Light},
      {{19045, 0u, true}, SystemTheme::Light},
      {{17763, 0u, false}, SystemTheme::Dark},
      {{17134, 0u, false}, SystemTheme::Light},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_from(c.inputs), c.expected) << c.inputs.build;
}

TEST(Win32BundleMarker, IsReadFromTheExecutableFileAsItIsOnDisk) {
  // A packaging step patches the marker in the file; the program reads what is there.
  const char* expected = std::getenv("ORLITH_EXPECTED_BUNDLE_TYPE");
  const auto type = current_bundle_type();
  // An absent type and an unset variable both become "none", so a run without the variable expects
  // an unmarked executable.
  const std::string read = type ? std::string(bundle_type_name(*type)) : "none";
  EXPECT_EQ(read, expected ? expected : "none");
}

}  // namespace
}  // namespace orlith::win32
