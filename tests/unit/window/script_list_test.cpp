/*
 * Covers how a page's injected scripts are assembled. The first two tests call build_script_list
 * and check the order, wrapping and frame scope of its entries, and that the prototype freeze is
 * opt-in. The last two test the text helpers: script_safe_json has to give text that can sit
 * inside a script and still parse back to the same value, and render_template has to fail when a
 * marker can't be filled.
 */
#include <gtest/gtest.h>

#include "bridge/script_text.hpp"
#include "window/script_list.hpp"

namespace orlith {
namespace {

TEST(ScriptList, BridgeFirstThenFamiliesInOrderAllMainFrameOnly) {
  auto scripts = build_script_list(ScriptListInputs{.posting_script = "/*posting*/",
                                                    .window_label = "main",
                                                    .webview_label = "main",
                                                    .os_name = "windows",
                                                    .family_scripts = {"/*path*/", "/*event*/"}})
                     .value();
  // Asserts, since the indexed reads below would run past the end of a shorter list. Two family
  // scripts after four fixed entries make six.
  ASSERT_EQ(scripts.size(), 6u);
  EXPECT_NE(scripts[0].source.find("isShell"), std::string::npos);
  EXPECT_EQ(scripts[1].source, "/*posting*/");
  EXPECT_NE(scripts[2].source.find("currentWindow: { label: \"main\" }"), std::string::npos);
  EXPECT_TRUE(scripts[3].source.starts_with("(function () {"));
  // freeze_prototype is left unset here, so entry 3 is still present but without the freeze.
  EXPECT_EQ(scripts[3].source.find("Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_EQ(scripts[4].source, "(function () { /*path*/ })();");
  EXPECT_EQ(scripts[5].source, "(function () { /*event*/ })();");
  for (const auto& s : scripts) EXPECT_TRUE(s.main_frame_only);
}

TEST(ScriptList, FreezeOnlyWhenConfigured) {
  auto scripts = build_script_list(ScriptListInputs{.posting_script = "",
                                                    .window_label = "w",
                                                    .webview_label = "v",
                                                    .freeze_prototype = true,
                                                    .os_name = "windows"})
                     .value();
  EXPECT_NE(scripts[3].source.find("Object.freeze(Object.prototype)"), std::string::npos);
}

TEST(ScriptText, ValuesCannotLeaveTheirLiteral) {
  // The literals are split after \xA8 and \xA9 because a hex escape would swallow the following e
  // or f as another digit. The NUL is appended as a char, as inside the literal it would end the
  // string early.
  const std::string hostile = std::string("a'b\"c\\d\xE2\x80\xA8" "e\xE2\x80\xA9" "f</script><!--g") + '\0' + "h";
  const std::string text = script_safe_json(Json(hostile));
  EXPECT_EQ(text.find("</"), std::string::npos);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(text.find("\xE2\x80\xA9"), std::string::npos);
  EXPECT_EQ(Json::parse(text).get<std::string>(), hostile);
  // Invalid UTF-8 from a page is replaced, not passed into the script.
  EXPECT_EQ(Json::parse(script_safe_json(Json(std::string("x\xFFy")))).get<std::string>(), "x\xEF\xBF\xBDy");
}

TEST(ScriptText, TemplatesNeedEveryValue) {
  EXPECT_EQ(render_template("a __SHELL_TEMPLATE_x__ b", {{"x", "1"}}).value(), "a 1 b");
  EXPECT_FALSE(render_template("a __SHELL_TEMPLATE_y__", {{"x", "1"}}).has_value());
  // A marker without its closing underscores is an error too, even though x has a value.
  EXPECT_FALSE(render_template("a __SHELL_TEMPLATE_x", {{"x", "1"}}).has_value());
}

}  // namespace
}  // namespace orlith
