/*
 * Image commands, the shared close command and the tables behind them are tested together. Pages
 * make and read images through calls, while some tests put objects straight into the web view,
 * window or application table to see which of them a call can reach. The fixture's tests share one
 * shell, so resources left by one are still there for the next, and counts are compared before and
 * after instead of against zero. The last two tests use a ResourceTable and an Image without a
 * shell.
 */
#include <gtest/gtest.h>

#include "commands/image/image.hpp"
#include "family_call.hpp"

namespace orlith::testing {
namespace {

// A native object of another kind, counting how often its close step runs.
struct Counted : Resource {
  // The counter belongs to the test and must outlive this object, or at least its close step.
  int* closed;
  explicit Counted(int* counter) : closed(counter) {}
  void close() override { ++*closed; }
};

class ImageAndResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_shell = new TestShell(); }
  static void TearDownTestSuite() {
    delete s_shell;
    s_shell = nullptr;
  }
  static Json call(const std::string& key, Json body = Json::object()) {
    return page_sees(*s_shell, key, std::move(body));
  }
  // This overload is for raw bytes, which the Json overload cannot carry.
  static Json call(const std::string& key, InvokeBody body) {
    return page_sees(*s_shell, key, std::move(body));
  }
  static Json rid(ResourceId id) { return Json{{"rid", id}}; }
  static std::string invalid(ResourceId id) {
    // The same text is used whether the id was never given out, has been closed, or belongs to
    // something the command does not accept.
    return "error: The resource id " + std::to_string(id) + " is invalid.";
  }
  ResourceTables& tables() { return s_shell->app().resources(); }

  static inline TestShell* s_shell = nullptr;
};

TEST_F(ImageAndResources, AnImageLivesUntilItIsClosed) {
  // The values 127 and 128 lie on either side of the signed char limit. The bytes are held in a
  // string, so 128 would come back as -128 if it were not converted to unsigned.
  const Json id = call("plugin:image|new", {{"rgba", {0, 127, 128, 255}}, {"width", 1}, {"height", 1}});
  ASSERT_TRUE(id.is_number_unsigned()) << id;
  const auto rid_value = id.get<ResourceId>();
  EXPECT_EQ(call("plugin:image|size", rid(rid_value)), (Json{{"width", 1}, {"height", 1}}));
  EXPECT_EQ(call("plugin:image|rgba", rid(rid_value)), (Json{0, 127, 128, 255}));
  // Json() is null, the answer of a close that worked. It can work once per id: the second close
  // below is refused.
  EXPECT_EQ(call("plugin:resources|close", rid(rid_value)), Json());
  EXPECT_EQ(call("plugin:image|size", rid(rid_value)), invalid(rid_value));
  EXPECT_EQ(call("plugin:image|rgba", rid(rid_value)), invalid(rid_value));
  EXPECT_EQ(call("plugin:resources|close", rid(rid_value)), invalid(rid_value));
}

TEST_F(ImageAndResources, BytesAreKeptAsSentWhateverTheSize) {
  // Creation does not compare the byte count with the size, so 3 bytes are kept for a 100 x
  // 4294967295 image. Whether they agree is a separate question, answered by has_consistent_size.
  const Json id = call("plugin:image|new", {{"rgba", {9, 8, 7}}, {"width", 100}, {"height", 4294967295u}});
  ASSERT_TRUE(id.is_number_unsigned()) << id;
  EXPECT_EQ(call("plugin:image|rgba", rid(id.get<ResourceId>())), (Json{9, 8, 7}));
  EXPECT_EQ(call("plugin:image|size", rid(id.get<ResourceId>())),
            (Json{{"width", 100}, {"height", 4294967295u}}));
  const Json empty = call("plugin:image|new", {{"rgba", Json::array()}, {"width", 0}, {"height", 0}});
  ASSERT_TRUE(empty.is_number_unsigned()) << empty;
  EXPECT_EQ(call("plugin:image|rgba", rid(empty.get<ResourceId>())), Json::array());
}

TEST_F(ImageAndResources, ArgumentErrors) {
  const std::vector<std::pair<std::string, Json>> cases = {
      {"plugin:image|new", {{"rgba", {256}}, {"width", 1}, {"height", 1}}},
      {"plugin:image|new", {{"rgba", {-1}}, {"width", 1}, {"height", 1}}},
      {"plugin:image|new", {{"rgba", "AAAA"}, {"width", 1}, {"height", 1}}},
      {"plugin:image|new", {{"rgba", {1}}, {"width", -1}, {"height", 1}}},
      {"plugin:image|new", {{"rgba", {1}}, {"width", 4294967296u}, {"height", 1}}},
      {"plugin:image|new", {{"rgba", {1}}, {"width", 1}}},
      {"plugin:image|size", {{"rid", "1"}}},
      {"plugin:image|rgba", Json::object()},
      {"plugin:resources|close", {{"rid", -5}}},
      {"plugin:resources|close", nullptr},
  };
  // The entries pair with `cases` by position, so a case added to one list needs its text at the
  // same place in the other. A wrong value names the argument and its expected type, while an
  // absent one names the missing key; a null body counts as having no keys.
  const std::vector<std::string> expected = {
      "error: invalid args `rgba` for command `new`: invalid value: integer `256`, expected u8",
      "error: invalid args `rgba` for command `new`: invalid value: integer `-1`, expected u8",
      R"(error: invalid args `rgba` for command `new`: invalid type: string "AAAA", expected a sequence)",
      "error: invalid args `width` for command `new`: invalid value: integer `-1`, expected u32",
      "error: invalid args `width` for command `new`: invalid value: integer `4294967296`, expected u32",
      "error: command new missing required key height",
      R"(error: invalid args `rid` for command `size`: invalid type: string "1", expected u32)",
      "error: command rgba missing required key rid",
      "error: invalid args `rid` for command `close`: invalid value: integer `-5`, expected u32",
      "error: command close missing required key rid",
  };
  const std::size_t images_before = tables().for_webview("main").size();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].first + " " + cases[i].second.dump());
    EXPECT_EQ(call(cases[i].first, cases[i].second), expected[i]);
  }
  // A refused `new` must leave nothing behind in the table.
  EXPECT_EQ(tables().for_webview("main").size(), images_before);
}

TEST_F(ImageAndResources, DecodingFromBytesOrFilesIsNotBuiltIn) {
  // Nothing is read from the call: even a raw body gets the same answer.
  const std::pair<std::string, InvokeBody> calls[] = {
      {"plugin:image|from_bytes", Json{{"bytes", {137, 80, 78, 71}}}},
      {"plugin:image|from_bytes", RawBody{"\x89PNG"}},
      {"plugin:image|from_path", Json{{"path", "C:\\icon.png"}}},
      {"plugin:image|from_path", Json()},
  };
  for (const auto& [key, body] : calls) {
    SCOPED_TRACE(key);
    const Json seen = call(key, body);
    const std::string what = key.ends_with("bytes") ? "from bytes" : "from a file";
    EXPECT_EQ(seen, "error: loading an image " + what +
                        " is not supported: this build has no PNG or ICO decoder");
  }
}

TEST_F(ImageAndResources, ImagesAreLookedUpOnlyInTheCallingWebViewsTable) {
  int closed = 0;
  // The first two are real images in tables that image commands do not search, and the third is in
  // the right table but is not an image. All three must look like unknown ids to the page.
  const ResourceId in_window = tables().for_window("main").add(std::make_shared<Image>("abcd", 1, 1)).value();
  const ResourceId in_app = tables().for_app().add(std::make_shared<Image>("abcd", 1, 1)).value();
  const ResourceId not_an_image = tables().for_webview("main").add(std::make_shared<Counted>(&closed)).value();
  for (ResourceId id : {in_window, in_app, not_an_image}) {
    EXPECT_EQ(call("plugin:image|size", rid(id)), invalid(id));
    EXPECT_EQ(call("plugin:image|rgba", rid(id)), invalid(id));
  }
  // Closing searches the web view's table, then its window's, then the application's.
  for (ResourceId id : {in_window, in_app, not_an_image}) {
    EXPECT_EQ(call("plugin:resources|close", rid(id)), Json());
    EXPECT_EQ(call("plugin:resources|close", rid(id)), invalid(id));
  }
  // The refused second close did not run the close step again.
  EXPECT_EQ(closed, 1);
}

TEST(ResourceTableBound, AFullTableRefusesMoreUntilSomethingIsClosed) {
  std::uint32_t next = 0;
  // Ids come from this function, so the first resource gets id 0, the one closed below.
  ResourceTable table([&next] { return next++; });
  for (std::size_t i = 0; i < kMaxResourcesPerTable; ++i) ASSERT_TRUE(table.add(std::make_shared<Resource>()));
  const auto refused = table.add(std::make_shared<Resource>());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, kTooManyResourcesError);
  // One closed resource frees one place, and the next add takes it.
  EXPECT_TRUE(table.close(0));
  EXPECT_TRUE(table.add(std::make_shared<Resource>()));
}

TEST(ImageConsistency, SizeMatchesTheByteCount) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    bool consistent;
  };
  // The rule is bytes = width x height x 4. A side of 0 asks for no bytes, so 0 bytes fit 0x5 and
  // 4 bytes do not fit 0x1. For 65536 x 65536 the product is 2^34, whose low 32 bits are 0, and
  // that would match the 0 bytes given.
  const Case cases[] = {
      {4, 1, 1, true},      {16, 2, 2, true},   {15, 2, 2, false}, {17, 2, 2, false},
      {0, 0, 5, true},      {4, 0, 1, false},   {8, 1, 2, true},
      // width x height x 4 overflows 32 bits and must not wrap around to a small count.
      {0, 65536, 65536, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(Image(std::string(c.bytes, '\0'), c.width, c.height).has_consistent_size(), c.consistent);
  }
}

}  // namespace
}  // namespace orlith::testing
