/*
 * Checks that the invoke key comparison accepts exact equality only, and that the line for a
 * mismatch names the key field.
 */
#include "bridge/invoke_key_check.hpp"

#include <gtest/gtest.h>

namespace orlith {
namespace {

using namespace std::string_view_literals;

TEST(InvokeKeyCheck, OnlyTheExactKeyMatches) {
  constexpr std::string_view kKey = "rA9.-k&Zq]x0>T}w3^b@";
  // The row ending in a null byte needs the sv suffix: without it the view would stop at the null
  // and equal the key. An empty expected key matches only an empty received one.
  const std::tuple<std::string_view, std::string_view, bool> cases[] = {
      {kKey, kKey, true},
      {"rA9.-k&Zq]x0>T}w3^b!", kKey, false},   // last byte differs
      {"xA9.-k&Zq]x0>T}w3^b@", kKey, false},   // first byte differs
      {"rA9.-k&Zq]x0>T}w3^b", kKey, false},    // a prefix
      {"rA9.-k&Zq]x0>T}w3^b@@", kKey, false},  // one byte more
      {"rA9.-k&Zq]x0>T}w3^b@\0"sv, kKey, false},
      {"RA9.-K&ZQ]X0>T}W3^B@", kKey, false},   // no case folding
      {"", kKey, false},
      {"anything", "", false},
      {"", "", true},
  };
  for (const auto& [received, expected, match] : cases)
    EXPECT_EQ(invoke_key_matches(received, expected), match) << received;
}

TEST(InvokeKeyCheck, MismatchLineNamesTheKeyField) {
  EXPECT_NE(kInvokeKeyMismatchLine.find("__SHELL_INVOKE_KEY__"), std::string_view::npos);
  // The text must stay free of line breaks so that it remains a single line.
  EXPECT_EQ(kInvokeKeyMismatchLine.find('\n'), std::string_view::npos);
}

}  // namespace
}  // namespace orlith
