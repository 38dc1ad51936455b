// The shell's own JSON reader and writer are held to the JSON library: the writer's text is the
// library's byte for byte, and whatever the quick reader accepts it reads into the very value
// the library builds, kinds included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/byte_words.hpp"
#include "base/json_members.hpp"
#include "base/json_quick_reader.hpp"
#include "base/json_writer.hpp"
#include "bridge/page_json.hpp"
#include "json_identity.hpp"
#include "json_samples.hpp"

namespace orlith {
namespace {

std::vector<Json> sample_values() {
  std::vector<Json> values = test::tricky_json_values();
  for (auto& value : test::random_json_values()) values.push_back(std::move(value));
  return values;
}

std::string library_script_safe(const Json& value) {
  std::string out;
  for (char c : value.dump(-1, ' ', true, Json::error_handler_t::replace)) {
    if (c == '<') out += "\\u003c";
    else out += c;
  }
  return out;
}

TEST(JsonWriter, WritesWhatTheLibraryWrites) {
  for (const Json& value : sample_values()) {
    const std::string compact = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    SCOPED_TRACE(compact.substr(0, 80));
    EXPECT_EQ(write_json(value, JsonTextForm::Compact), compact);
    EXPECT_EQ(write_json(value, JsonTextForm::ScriptSafe), library_script_safe(value));
  }
  std::string out = "x";
  append_json(out, Json{{"a", "<"}}, JsonTextForm::ScriptSafe);
  EXPECT_EQ(out, R"(x{"a":"\u003c"})");
}

TEST(JsonPlainPrefix, StopsAtTheFirstByteAStringCannotHoldAsItIs) {
  struct Special {
    char byte;
    bool in_strings;  // besides, in script-safe text every one of these is special
  };
  const Special specials[] = {{'"', true},    {'\\', true},  {'\0', true}, {'\x1f', true},
                              {'\x80', true}, {'\xff', true}, {'<', false}, {'\x7f', false}};
  for (const auto& special : specials) {
    for (unsigned place = 0; place < 16; ++place) {
      // Plain bytes around it that are neighbours of the special ones in value.
      std::string block = " !#[]~=;;;;;;;;;";
      block[place] = special.byte;
      if (place + 1 < 16) block[place + 1] = special.byte;  // a second one must not matter
      SCOPED_TRACE(testing::Message() << "byte " << int(static_cast<unsigned char>(special.byte)) << " at " << place);
      EXPECT_EQ(byte_words::json_plain_prefix16(block.data(), true), place);
      EXPECT_EQ(byte_words::json_plain_prefix16(block.data(), false), special.in_strings ? place : 16u);
    }
  }
}

TEST(JsonWriter, WritesBytesAsTheListOfTheirNumbers) {
  std::string bytes;
  Json numbers = Json::array();
  for (int byte = 0; byte < 256; ++byte) {
    bytes += static_cast<char>(byte);
    numbers.push_back(byte);
  }
  EXPECT_EQ(byte_list_json(bytes), numbers.dump());
  EXPECT_EQ(byte_list_json(""), "[]");
}

// An object that grows keeps its members' values where they are: a large string read early is
// moved, not copied, each time the object makes room for more members.
TEST(JsonMembers, GrowingAnObjectMovesTheValuesItHolds) {
  Json object = Json::object();
  auto& members = object.get_ref<Json::object_t&>();
  const std::string large(4096, 'p');
  const char* const held = append_new_member(members, "first", Json(large)).get_ref<const std::string&>().data();
  for (int i = 0; i < 100; ++i) append_new_member(members, "k" + std::to_string(i), Json(i));
  ASSERT_EQ(members.size(), 101u);
  EXPECT_EQ(members.front().second.get_ref<const std::string&>().data(), held);
  EXPECT_EQ(members.front().second, large);
  EXPECT_EQ(members.front().first, "first");
  int expected = 0;
  for (auto member = members.begin() + 1; member != members.end(); ++member, ++expected) {
    EXPECT_EQ(member->first, "k" + std::to_string(expected));
    EXPECT_EQ(member->second, expected);
  }
}

// Where the quick reader gives up, the text is read by the library, so what matters is that it
// never reads something differently, and that it takes the common cases itself.
void expect_read_as_library(const std::string& text, bool quick_expected) {
  SCOPED_TRACE(text.substr(0, 80));
  const auto quick = read_json_quickly(text, kMaxPageJsonDepth);
  const auto library = parse_page_json_with_library(text);
  if (!library) {
    EXPECT_FALSE(quick) << "accepted what the library refuses: " << library.error().message;
    return;
  }
  EXPECT_EQ(quick.has_value(), quick_expected);
  if (quick) {
    EXPECT_TRUE(test::identical_json(*quick, *library)) << quick->dump() << " vs " << library->dump();
  }
}

TEST(JsonQuickReader, ReadsEveryWrittenValueAsTheLibraryDoes) {
  for (const Json& value : sample_values()) {
    // A value whose broken keys became one key, or that nests too deep, is the library's.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    const auto library = parse_page_json_with_library(text);
    const bool plain = library && library->dump(-1, ' ', false, Json::error_handler_t::replace) == text;
    expect_read_as_library(text, plain);
    expect_read_as_library(value.dump(-1, ' ', true, Json::error_handler_t::replace), plain);
    expect_read_as_library(value.dump(2, ' ', false, Json::error_handler_t::replace), plain);
  }
}

TEST(JsonQuickReader, TakesWellFormedTextAndLeavesTheRestToTheLibrary) {
  struct Case {
    std::string text;
    bool quick;
  };
  const Case cases[] = {
      // Kinds as the library gives them: unsigned without a sign, signed with one.
      {"0", true}, {"-0", true}, {"18446744073709551615", true}, {"-9223372036854775808", true},
      {"1.5", true}, {"-1e-7", true}, {"1E+2", true}, {"5e-324", true}, {"0.1e1", true},
      {R"(["\u0000","\/\b\f\n\r\t","\ud83d\ude00","\u00E9","\uFFFF"])", true},
      {"\"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\x7F\"", true},
      {" \t\r\n{ \"a\" : [ 1 , { } , [ ] ] } \n", true},
      {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9})", true},
      // Given up on, though valid: the library decides.
      {R"({"a":1,"a":2})", false},
      {R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k0":9})", false},
      {"18446744073709551616", false}, {"-9223372036854775809", false},
      {"\xEF\xBB\xBF[]", false},
      {std::string(kMaxPageJsonDepth + 1, '[') + std::string(kMaxPageJsonDepth + 1, ']'), false},
      // Invalid.
      {"", false}, {" ", false}, {"01", false}, {"1.", false}, {".5", false}, {"+1", false},
      {"-", false}, {"1e", false}, {"1e400", false}, {"-1e400", false}, {"nul", false},
      {"truex", false}, {"[1,]", false}, {"{\"a\":1,}", false}, {"{\"a\" 1}", false},
      {"{1:2}", false}, {"[1 2]", false}, {"\"\x01\"", false}, {"\"\xC0\xAF\"", false},
      {"\"\xED\xA0\x80\"", false}, {"\"\xF4\x90\x80\x80\"", false}, {"\"\xC3\"", false},
      {R"("\ud800")", false}, {R"("\udc00")", false}, {R"("\ud800\u0041")", false},
      {R"("\x41")", false}, {R"("\u12G4")", false}, {"\"abc", false}, {"[\"a\\", false},
      {"/**/1", false}, {"1 2", false}, {"[", false}, {"{", false},
  };
  for (const Case& c : cases) expect_read_as_library(c.text, c.quick);
  EXPECT_EQ(std::string(kMaxPageJsonDepth, '[') + std::string(kMaxPageJsonDepth, ']'),
            read_json_quickly(std::string(kMaxPageJsonDepth, '[') + std::string(kMaxPageJsonDepth, ']'),
                              kMaxPageJsonDepth)
                ->dump());
}

// Floats are read the library's way under whatever number format the process runs in: GTK sets
// the user's locale at start-up, and some locales write "1,5". The locale is compiled for the
// test, since a machine need not have it.
TEST(JsonQuickReader, ReadsFloatsAsTheLibraryDoesUnderADecimalCommaLocale) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("orlith-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string compile = "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0 && !std::filesystem::exists(folder / "de_DE.UTF-8"))
    GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
  setenv("LOCPATH", folder.c_str(), 1);
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  const auto quick = read_json_quickly("[1.5,-2.25e3]", kMaxPageJsonDepth);
  const auto library = parse_page_json_with_library("[1.5,-2.25e3]");
  std::setlocale(LC_NUMERIC, saved.c_str());
  unsetenv("LOCPATH");
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(quick && library);
  EXPECT_TRUE(test::identical_json(*quick, *library));
  EXPECT_EQ(quick->dump(), "[1.5,-2250.0]");
}

}  // namespace
}  // namespace orlith
