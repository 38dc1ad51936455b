// Finding the web engine runtime through the WebView2 loader under Wine, which has none: the real
// loader beside the program, a missing loader, and entry points handed in as a runtime would
// answer them.
#include <gtest/gtest.h>

#include <objbase.h>

#include <cwchar>

#include "platform/win32/win32_os.hpp"
#include "platform/win32/win32_web_engine.hpp"

namespace orlith::win32 {
namespace {

HRESULT STDAPICALLTYPE runtime_120(PCWSTR, LPWSTR* version) {
  const wchar_t text[] = L"120.0.2210.91";
  *version = static_cast<LPWSTR>(CoTaskMemAlloc(sizeof text));
  std::wmemcpy(*version, text, sizeof text / sizeof(wchar_t));
  return S_OK;
}

HRESULT STDAPICALLTYPE no_runtime(PCWSTR, LPWSTR* version) {
  *version = nullptr;
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

TEST(WebView2Loader, TheRealLoaderBesideTheProgramFindsNoRuntimeUnderWine) {
  Win32EventLoop loop;
  Win32Os os;
  auto loader = WebView2Loader::load_from(os.executable_dir());
  ASSERT_TRUE(loader) << loader.error().message;
  EXPECT_EQ(loader->runtime_version(), std::nullopt);
  EXPECT_EQ(Win32WebEngine(loop, *loader).runtime_version(), std::nullopt);
}

TEST(WebView2Loader, AMissingLoaderIsAnErrorAndMeansNoRuntime) {
  Win32EventLoop loop;
  Win32Os os;
  auto loader = WebView2Loader::load_from(os.temp_dir() + "no-such-folder");
  ASSERT_FALSE(loader);
  EXPECT_NE(loader.error().message.find("WebView2Loader.dll"), std::string::npos) << loader.error().message;
  EXPECT_EQ(Win32WebEngine(loop, std::nullopt).runtime_version(), std::nullopt);
}

TEST(WebView2Loader, TheRuntimeVersionIsWhatTheLoaderAnswers) {
  Win32EventLoop loop;
  WebView2Loader present;
  present.available_version = runtime_120;
  EXPECT_EQ(Win32WebEngine(loop, present).runtime_version(), "120.0.2210.91");
  WebView2Loader absent;
  absent.available_version = no_runtime;
  EXPECT_EQ(Win32WebEngine(loop, absent).runtime_version(), std::nullopt);
}

}  // namespace
}  // namespace orlith::win32
