// The menu commands as the main window's page sees them, the native menus they show on the
// simulated machine, activations coming back over channels, and the tray keys that find no
// family.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "commands/image/image.hpp"
#include "family_call.hpp"
#include "test_shell.hpp"

namespace orlith::testing {
namespace {

// The text form of a channel: the number after the colon is the id that the page's runCallback is
// called with.
constexpr const char* kHandler = "__CHANNEL__:7";
const std::string kUnexpectedKind = "error: unexpected menu item kind";

// `reference` is the [rid, id] array that the menu commands answer with; element 0 is the resource
// id.
std::string invalid_rid(const Json& reference) {
  return "error: The resource id " + std::to_string(reference[0].get<std::uint32_t>()) + " is invalid.";
}

// Reads a generated menu id, which is a decimal number held as text. An id chosen by the page,
// such as `mine`, would make stoull throw.
std::uint64_t counter_of(const Json& reference) { return std::stoull(reference[1].get<std::string>()); }

// The [rid, kind] form by which an items list names an object that already exists, instead of
// describing a new one.
Json pair(const Json& reference, const char* kind) { return Json::array({reference[0], kind}); }

// A submenu form with `levels` submenus inside one another around one item.
Json nested_submenus(int levels) {
  // With 0 levels this is the plain leaf; each round wraps the form so far as the single item of a
  // new submenu.
  Json form{{"text", "leaf"}};
  for (int i = 0; i < levels; ++i) form = Json{{"text", "level"}, {"items", Json::array({form})}};
  return form;
}

// Each test gets its own fixture and so its own shell. The helpers split by outcome: create goes
// through invoke_ok and is for calls that must succeed, while call hands back refusals as text, so
// a table can hold values and errors side by side.
class MenuCommands : public ::testing::Test {
 protected:
  // [rid, id] of a new object.
  Json create(const std::string& kind, Json options = nullptr) {
    // The handler goes along for every kind, because `new` refuses a call without one, as the
    // Refusals test shows.
    return shell.invoke_ok("plugin:menu|new",
                           Json{{"kind", kind}, {"options", std::move(options)}, {"handler", kHandler}});
  }
  Json call(const std::string& command, Json body) {
    // A refusal comes back as a string starting with `error: `, and a command with nothing to
    // return gives null. The tests use is_string() to tell the two apart where success is not a
    // string.
    return page_sees(shell, "plugin:menu|" + command, std::move(body));
  }
  // The tree the native menus are given when the page opens `reference` as a context menu.
  Json popped_up(const Json& reference, const char* kind) {
    // Popups pile up in the observations, so the count taken before tells a new one from those of
    // earlier calls.
    const std::size_t before = shell.observations("popup").size();
    EXPECT_EQ(call("popup", {{"rid", reference[0]}, {"kind", kind}}), nullptr);
    const auto popups = shell.observations("popup");
    if (popups.size() != before + 1) {
      ADD_FAILURE() << "no popup shown";
      // A null tree lets the caller go on after the failure has been recorded.
      return Json();
    }
    return popups.back()["menu"];
  }
  // The tree node of an item, shown in a menu of its own.
  Json shown_item(const Json& reference, const char* kind) {
    // An item can't be popped up by itself, since `popup` refuses item kinds, so a fresh menu is
    // made around it by reference. The item keeps its own state and can be shown again later.
    const Json menu = create("Menu", {{"items", Json::array({pair(reference, kind)})}});
    return popped_up(menu, "Menu")["items"][0];
  }
  Json last(const std::string& op) {
    const auto seen = shell.observations(op);
    // Null when nothing of that kind has been observed yet.
    return seen.empty() ? Json() : seen.back();
  }
  ResourceId hold_image(std::string rgba, std::uint32_t width, std::uint32_t height) {
    // Puts the image straight into the resource table of the main webview, where the page's
    // commands look up ids. The size is not compared with the pixels here, which lets the tests
    // store images that don't fit.
    return shell.app().resources().for_webview("main").add(
        std::make_shared<Image>(std::move(rgba), width, height)).value();
  }

  TestShell shell;
};

// An item form is matched against the known shapes one after another and the first fit decides the
// kind. A member with an unusable value makes a shape fail instead of the whole call, so `checked`
// given as text still ends as a plain item.
TEST_F(MenuCommands, ItemFormsAreTriedInOrder) {
  const std::string no_form =
      "error: invalid args `items` for command `append`: data did not match any of the accepted item forms";
  struct Case {
    const char* name;
    Json form;
    // One field is enough for both outcomes: if a form is accepted that should be refused, its
    // kind is compared with the error text and the row fails.
    std::string kind_or_error;
  };
  // `item` wins over `checked`, and `checked` wins over `icon`. A bare `About` is refused, as it
  // needs the object form with its metadata. Twenty nested submenus are accepted and seventy are
  // not. Failures share one text, which does not say which shape came closest.
  const Case cases[] = {
      {"predefined", {{"item", "Copy"}}, "Predefined"},
      {"predefined before the others", {{"item", "Paste"}, {"text", "x"}, {"checked", true}}, "Predefined"},
      {"About with metadata", {{"item", {{"About", {{"name", "Orlith"}}}}}}, "Predefined"},
      {"check", {{"text", "a"}, {"checked", false}}, "Check"},
      {"text, checked and icon make a check item",
       {{"text", "a"}, {"checked", true}, {"icon", "Folder"}},
       "Check"},
      {"icon", {{"text", "a"}, {"icon", "Folder"}}, "Icon"},
      {"submenu", {{"text", "a"}, {"items", Json::array()}}, "Submenu"},
      {"submenu nested within bounds", nested_submenus(20), "Submenu"},
      {"plain",
       {{"text", "a"}, {"enabled", false}, {"accelerator", "Ctrl+Q"}, {"handler", kHandler}},
       "MenuItem"},
      {"unknown predefined name falls to plain", {{"item", "Bogus"}, {"text", "a"}}, "MenuItem"},
      {"mistyped checked falls to plain", {{"text", "a"}, {"checked", "yes"}}, "MenuItem"},
      {"About as a bare name", {{"item", "About"}}, no_form},
      {"no text", {{"checked", true}}, no_form},
      {"handler that is no channel", {{"text", "a"}, {"handler", "7"}}, no_form},
      {"a number", 5, no_form},
      {"pair with a third element", Json::array({1, "MenuItem", 3}), no_form},
      {"pair with an unknown kind", Json::array({1, "Bogus"}), no_form},
      {"submenus nested too deep", nested_submenus(70), no_form},
  };
  // One menu serves all rows, so accepted items pile up in it and the newest is the last one.
  const Json menu = create("Menu");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json answer =
        call("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", Json::array({c.form})}});
    // A successful append answers null, so a string can only be a refusal.
    if (answer.is_string()) {
      EXPECT_EQ(answer, c.kind_or_error);
      continue;
    }
    const Json items = call("items", {{"rid", menu[0]}, {"kind", "Menu"}});
    ASSERT_TRUE(items.is_array() && !items.empty()) << items;
    // Entries of `items` are [rid, id, kind], so index 2 shows what the form was taken for.
    EXPECT_EQ(items.back()[2], c.kind_or_error);
  }
}

// An icon may be given as a name, a path, bytes, a resource id or an object with pixels. Names,
// resource ids and inline pixels can be shown. Paths and encoded bytes are recognised but refused,
// with an error saying what was found.
TEST_F(MenuCommands, IconForms) {
  // 2 x 1 pixels of 4 bytes need exactly these 8 bytes.
  const ResourceId image = hold_image(std::string(8, '\x7f'), 2, 1);
  // Three bytes, one short of the four that a single pixel needs.
  const ResourceId short_image = hold_image("abc", 1, 1);
  // 2^31 x 2^31 pixels of 4 bytes wrap to 0 in 64 bits: an empty image must not pass for them.
  const ResourceId wrapping_image = hold_image("", 1u << 31, 1u << 31);
  const std::string no_form =
      "error: invalid args `icon` for command `set_icon`: data did not match any of the accepted icon forms";
  struct Case {
    const char* name;
    Json icon;
    Json shown_or_error;
  };
  // Names are matched with their case, so `folder` is taken for a path. A whole number is a
  // resource id, which leaves 1.5 without a form. A list counts as bytes only if its numbers fit
  // in one, so 300 rules it out. Pixel data is checked the same way whether it comes inline or
  // from a resource.
  const Case cases[] = {
      {"named icon", "Folder", "Folder"},
      {"file path", "C:\\icons\\a.png", "error: expected RGBA image data, found a file path"},
      {"a name that is not a named icon is a path", "folder",
       "error: expected RGBA image data, found a file path"},
      {"encoded bytes", Json::array({137, 80, 78, 71}), "error: expected RGBA image data, found raw bytes"},
      {"image resource", image, {{"width", 2}, {"height", 1}}},
      {"inline pixels",
       {{"rgba", Json::array({1, 2, 3, 4})}, {"width", 1}, {"height", 1}},
       {{"width", 1}, {"height", 1}}},
      {"inline pixels too few",
       {{"rgba", Json::array({1, 2, 3})}, {"width", 1}, {"height", 1}},
       "error: menu error: invalid icon: 3 bytes of RGBA data do not make a 1x1 image of 4 bytes per pixel"},
      {"image resource too short", short_image,
       "error: menu error: invalid icon: 3 bytes of RGBA data do not make a 1x1 image of 4 bytes per pixel"},
      {"image resource whose pixel bytes overflow", wrapping_image,
       "error: menu error: invalid icon: 0 bytes of RGBA data do not make a 2147483648x2147483648 image of 4 "
       "bytes per pixel"},
      {"list of non-bytes", Json::array({1, 300}), no_form},
      {"fraction", 1.5, no_form},
      {"boolean", true, no_form},
      {"pixels without height", {{"rgba", Json::array({1, 2, 3, 4})}, {"width", 1}}, no_form},
  };
  const Json item = create("Icon", {{"text", "i"}});
  // An icon item made without an icon shows the named icon `User`.
  EXPECT_EQ(shown_item(item, "Icon")["icon"], "User");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Json answer = call("set_icon", {{"rid", item[0]}, {"kind", "Icon"}, {"icon", c.icon}});
    if (answer.is_string()) {
      EXPECT_EQ(answer, c.shown_or_error);
      continue;
    }
    EXPECT_EQ(shown_item(item, "Icon")["icon"], c.shown_or_error);
  }
  // Leaving `icon` out is not an error: it takes the icon away, and the default does not come
  // back.
  EXPECT_EQ(call("set_icon", {{"rid", item[0]}, {"kind", "Icon"}}), nullptr);
  EXPECT_FALSE(shown_item(item, "Icon").contains("icon"));
}

// The ampersand in a menu text marks the letter after it as the keyboard shortcut within the menu,
// so it is part of the expected text.
TEST_F(MenuCommands, PredefinedItemsShowTheirDefaultTexts) {
  struct Case {
    Json item;
    const char* text;
  };
  // `About` is the one row written as an object; null stands for no metadata.
  const Case cases[] = {
      {"Separator", ""},
      {"Copy", "&Copy"},
      {"Cut", "Cu&t"},
      {"Paste", "&Paste"},
      {"SelectAll", "Select &All"},
      {"Undo", "Undo"},
      {"Redo", "Redo"},
      {"Minimize", "&Minimize"},
      {"Maximize", "Ma&ximize"},
      {"Fullscreen", "Toggle Full Screen"},
      {"Hide", "&Hide"},
      {"HideOthers", "Hide Others"},
      {"ShowAll", "Show All"},
      {"CloseWindow", "Close"},
      {"Quit", "&Exit"},
      {{{"About", nullptr}}, "&About"},
      {"Services", "Services"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.dump());
    const Json item = create("Predefined", {{"item", c.item}});
    EXPECT_EQ(call("text", {{"rid", item[0]}, {"kind", "Predefined"}}), c.text);
  }
  // A text given by the page replaces the default one.
  const Json own = create("Predefined", {{"item", "Copy"}, {"text", "Kopieren"}});
  EXPECT_EQ(call("text", {{"rid", own[0]}, {"kind", "Predefined"}}), "Kopieren");
  const Json separator = create("Predefined", {{"item", "Separator"}});
  // Asked for its text a separator gives an empty string, but the tree handed to the native menu
  // leaves the member out.
  EXPECT_FALSE(shown_item(separator, "Predefined").contains("text"));
  // Sent directly, since create() is only for calls that succeed.
  EXPECT_EQ(page_sees(shell, "plugin:menu|new",
                      Json{{"kind", "Predefined"}, {"options", Json::object()}, {"handler", kHandler}}),
            "error: invalid args `options` for command `new`: missing field `item`");
}

TEST_F(MenuCommands, PropertiesReadBack) {
  const Json check = create("Check", {{"text", "Auto save"}});
  // Without `checked` the item starts unchecked, and without `enabled` it starts enabled.
  // `is_checked` takes no kind because only check items have that state.
  EXPECT_EQ(call("is_checked", {{"rid", check[0]}}), false);
  EXPECT_EQ(call("is_enabled", {{"rid", check[0]}, {"kind", "Check"}}), true);
  EXPECT_EQ(call("set_checked", {{"rid", check[0]}, {"checked", true}}), nullptr);
  EXPECT_EQ(call("set_enabled", {{"rid", check[0]}, {"kind", "Check"}, {"enabled", false}}), nullptr);
  EXPECT_EQ(call("set_text", {{"rid", check[0]}, {"kind", "Check"}, {"text", "Save"}}), nullptr);
  // All three are read after the last change, so a setter that disturbed another property would
  // show.
  EXPECT_EQ(call("is_checked", {{"rid", check[0]}}), true);
  EXPECT_EQ(call("is_enabled", {{"rid", check[0]}, {"kind", "Check"}}), false);
  EXPECT_EQ(call("text", {{"rid", check[0]}, {"kind", "Check"}}), "Save");
}

// Works by distance: ids are compared with each other and not with fixed values, so the test holds
// wherever the counter stands.
TEST_F(MenuCommands, MenuIdsComeFromOneCounter) {
  const Json first = create("MenuItem", {{"text", "a"}});
  const Json second = create("MenuItem", {{"text", "b"}});
  EXPECT_GE(counter_of(first), 1000u);
  EXPECT_GT(counter_of(second), counter_of(first));
  EXPECT_EQ(create("MenuItem", {{"id", "mine"}, {"text", "c"}})[1], "mine");
  // The 18 objects are the menu, its four submenus and their 2 + 7 + 3 + 1 items.
  const Json default_menu = call("create_default", Json::object());
  const Json after = create("MenuItem", {{"text", "d"}});
  // The page's own id still took a value; the default menu is 18 objects.
  EXPECT_EQ(counter_of(after), counter_of(second) + 1 + 18 + 1);
  // The default menu takes its own number last, after its contents.
  EXPECT_EQ(counter_of(default_menu), counter_of(after) - 1);
}

// The menu id belongs to the item, the resource id to one handle on it. Each `items` call hands
// out new handles, so the page must not compare items by resource id.
TEST_F(MenuCommands, ItemsTwiceGiveTheSameIdsUnderNewResourceIds) {
  const Json item = create("MenuItem", {{"text", "a"}});
  const Json menu =
      create("Menu", {{"items", Json::array({pair(item, "MenuItem"), {{"item", "Separator"}}})}});
  const Json first = call("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  const Json second = call("items", {{"rid", menu[0]}, {"kind", "Menu"}});
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(first[0][1], item[1]);
  EXPECT_EQ(first[1][2], "Predefined");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(first[i][1], second[i][1]);
    EXPECT_NE(first[i][0], second[i][0]);
    // The handle from `new` is not reused either.
    EXPECT_NE(first[i][0], item[0]);
  }
}

TEST_F(MenuCommands, GetFindsOnlyDirectItems) {
  const Json inner = Json{{"id", "inner"}, {"text", "Inner"}};
  const Json menu = create(
      "Menu",
      {{"items", Json::array({{{"id", "outer"}, {"text", "Outer"}, {"items", Json::array({inner})}}})}});
  // `inner` is one level further down, so the menu answers null, which is not an error.
  EXPECT_EQ(call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "inner"}}), nullptr);
  const Json outer = call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "outer"}});
  ASSERT_TRUE(outer.is_array()) << outer;
  EXPECT_EQ(outer[1], "outer");
  EXPECT_EQ(outer[2], "Submenu");
  // The handle returned by `get` is good for further calls, and this is how a page walks down the
  // tree.
  const Json found = call("get", {{"rid", outer[0]}, {"kind", "Submenu"}, {"id", "inner"}});
  ASSERT_TRUE(found.is_array()) << found;
  EXPECT_EQ(found[2], "MenuItem");
}

TEST_F(MenuCommands, InsertRemoveAndRemoveAt) {
  const Json a = create("MenuItem", {{"id", "a"}, {"text", "a"}});
  const Json b = create("MenuItem", {{"id", "b"}, {"text", "b"}});
  const Json menu = create("Menu", {{"items", Json::array({pair(a, "MenuItem")})}});
  // Reads the order of the items from the menu each time it is called.
  auto ids = [&] {
    Json out = Json::array();
    for (const Json& item : call("items", {{"rid", menu[0]}, {"kind", "Menu"}})) out.push_back(item[1]);
    return out;
  };
  // `b` exists but is not in the menu; removing it is an error, unlike an id that `get` can't
  // find.
  EXPECT_EQ(call("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", pair(b, "MenuItem")}}),
            "error: menu error: This menu item is not a child of this `Menu` or `Submenu`");
  // A list put in front keeps its own order: from `a` this makes b, c, a.
  EXPECT_EQ(call("prepend", {{"rid", menu[0]},
                             {"kind", "Menu"},
                             {"items", Json::array({pair(b, "MenuItem"), {{"id", "c"}, {"text", "c"}}})}}),
            nullptr);
  // Position 1 is counted before the insertion, so `d` goes between `b` and `c`.
  EXPECT_EQ(call("insert", {{"rid", menu[0]},
                            {"kind", "Menu"},
                            {"position", 1},
                            {"items", Json::array({{{"id", "d"}, {"text", "d"}}})}}),
            nullptr);
  EXPECT_EQ(ids(), Json::array({"b", "d", "c", "a"}));
  EXPECT_EQ(call("remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", pair(b, "MenuItem")}}), nullptr);
  // With `b` gone the order is d, c, a, so position 1 is `c`.
  const Json removed = call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 1}});
  ASSERT_TRUE(removed.is_array()) << removed;
  EXPECT_EQ(removed[1], "c");
  EXPECT_EQ(removed[2], "MenuItem");
  // Two items are left, so position 2 is just past the end; that gives null and changes nothing.
  EXPECT_EQ(call("remove_at", {{"rid", menu[0]}, {"kind", "Menu"}, {"position", 2}}), nullptr);
  EXPECT_EQ(ids(), Json::array({"d", "a"}));
}

// Two refusals must be told apart. A kind that the command does not serve is an unexpected kind; a
// kind that it does serve, with a resource of another type behind the id, is an invalid resource
// id.
TEST_F(MenuCommands, Refusals) {
  const Json menu = create("Menu");
  const Json other_menu = create("Menu");
  const Json item = create("MenuItem", {{"text", "a"}});
  const Json predefined = create("Predefined", {{"item", "Copy"}});
  const Json submenu = create("Submenu", {{"text", "s"}});
  struct Case {
    const char* command;
    Json body;
    Json expected;
  };
  // The kind is checked before the resource is looked up: `items` with kind `Check` names a plain
  // item, yet the answer is the unexpected kind. Commands without a kind, such as `is_checked`, go
  // straight to the lookup. The two nsapp commands still insist on a `rid`, though the one called
  // with it answers null without having been given a handle from this test.
  const Case cases[] = {
      {"append", {{"rid", item[0]}, {"kind", "MenuItem"}, {"items", Json::array()}}, kUnexpectedKind},
      {"items", {{"rid", item[0]}, {"kind", "Check"}}, kUnexpectedKind},
      {"get", {{"rid", item[0]}, {"kind", "Icon"}, {"id", "x"}}, kUnexpectedKind},
      {"remove_at", {{"rid", item[0]}, {"kind", "MenuItem"}, {"position", 0}}, kUnexpectedKind},
      {"popup", {{"rid", item[0]}, {"kind", "Predefined"}}, kUnexpectedKind},
      {"text", {{"rid", menu[0]}, {"kind", "Menu"}}, kUnexpectedKind},
      {"is_enabled", {{"rid", predefined[0]}, {"kind", "Predefined"}}, kUnexpectedKind},
      {"set_accelerator",
       {{"rid", submenu[0]}, {"kind", "Submenu"}, {"accelerator", "Ctrl+A"}},
       kUnexpectedKind},
      {"set_icon", {{"rid", item[0]}, {"kind", "MenuItem"}, {"icon", "User"}}, kUnexpectedKind},
      {"items", {{"rid", menu[0]}, {"kind", "Submenu"}}, invalid_rid(menu)},
      {"text", {{"rid", item[0]}, {"kind", "Check"}}, invalid_rid(item)},
      {"is_checked", {{"rid", item[0]}}, invalid_rid(item)},
      {"set_as_app_menu", {{"rid", submenu[0]}}, invalid_rid(submenu)},
      {"popup", {{"rid", item[0]}, {"kind", "Menu"}}, invalid_rid(item)},
      {"remove", {{"rid", menu[0]}, {"kind", "Menu"}, {"item", pair(item, "Check")}}, invalid_rid(item)},
      {"text",
       {{"rid", item[0]}, {"kind", "Bogus"}},
       "error: invalid args `kind` for command `text`: unknown variant `Bogus`, expected one of `Menu`, "
       "`MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`"},
      {"append",
       {{"rid", menu[0]}, {"kind", "Menu"}, {"items", Json::array({pair(other_menu, "Menu")})}},
       "error: menu error: a `Menu` cannot be an item of another menu"},
      {"append",
       {{"rid", submenu[0]}, {"kind", "Submenu"}, {"items", Json::array({pair(submenu, "Submenu")})}},
       "error: menu error: a menu item cannot be put inside itself"},
      {"new", {{"kind", "MenuItem"}}, "error: command new missing required key handler"},
      {"set_as_windows_menu_for_nsapp", {{"rid", 1}}, nullptr},
      {"set_as_help_menu_for_nsapp", Json::object(),
       "error: command set_as_help_menu_for_nsapp missing required key rid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.body.dump());
    EXPECT_EQ(call(c.command, c.body), c.expected);
  }
}

// A menu may show 10,000 items in all, its submenus' items counted and an item shown twice
// counted twice; the menu itself is none of them.
TEST_F(MenuCommands, AMenuShowsAtMostTenThousandItemsInAll) {
  const std::string too_many = "error: menu error: a menu cannot hold more than 10000 items in all";
  // The items have no ids of their own, so the lists can be added again and again.
  const auto plain_items = [](std::size_t count) {
    Json items = Json::array();
    for (std::size_t i = 0; i < count; ++i) items.push_back(Json{{"text", "item"}});
    return items;
  };
  struct Case {
    const char* name;
    std::size_t submenu_items;  // none when 0: the items go straight into the menu
    std::size_t times;          // how often the submenu, or the list, is appended
    std::size_t plain;          // items in each list
    bool accepted;
  };
  // A submenu counts as one item plus its contents each time it appears: 1 + 9999 = 10000 fits, as
  // does 2 x (1 + 4999) = 10000, but 2 x (1 + 5000) = 10002 does not.
  const Case cases[] = {
      {"10,000 items", 0, 1, 10000, true},
      {"10,001 items", 0, 1, 10001, false},
      {"10,000 items in two appends", 0, 2, 5000, true},
      {"a submenu and its 9,999 items", 9999, 1, 0, true},
      {"a submenu and its 10,000 items", 10000, 1, 0, false},
      {"a submenu of 4,999 items shown twice", 4999, 2, 0, true},
      {"a submenu of 5,000 items shown twice", 5000, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json menu = create("Menu");
    Json items = plain_items(c.plain);
    if (c.submenu_items > 0) {
      // Even the submenu with 10,000 items can be created, as it does not count itself. Only
      // putting it into a menu makes 10,001.
      const Json submenu = create("Submenu", {{"text", "s"}, {"items", plain_items(c.submenu_items)}});
      // Appending this pair twice shows one submenu in two places; no second object is made.
      items = Json::array({pair(submenu, "Submenu")});
    }
    Json last_answer;
    // Only the last answer matters. With 5,000 items shown twice, the first append is within the
    // limit at 5,001.
    for (std::size_t i = 0; i < c.times; ++i)
      last_answer = call("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", items}});
    EXPECT_EQ(last_answer, c.accepted ? Json(nullptr) : Json(too_many));
    if (c.accepted) {
      // One more item must fail, which proves that the accepted rows stand exactly at the limit.
      EXPECT_EQ(call("append", {{"rid", menu[0]}, {"kind", "Menu"}, {"items", plain_items(1)}}), too_many);
    }
  }
}

// The loop here takes two steps: `outer` is already in `inner`, so putting `inner` into `outer`
// would close the circle. A check that compared only the two objects of the call would miss it,
// and walking such a tree would not end.
TEST_F(MenuCommands, AMenuCannotEndUpInsideItself) {
  const Json outer = create("Submenu", {{"text", "outer"}});
  const Json inner = create("Submenu", {{"text", "inner"}, {"items", Json::array({pair(outer, "Submenu")})}});
  EXPECT_EQ(call("append",
                 {{"rid", outer[0]}, {"kind", "Submenu"}, {"items", Json::array({pair(inner, "Submenu")})}}),
            "error: menu error: a menu item cannot be put inside itself");
  // The refused append must leave nothing behind.
  EXPECT_EQ(call("items", {{"rid", outer[0]}, {"kind", "Submenu"}}), Json::array());
}

TEST_F(MenuCommands, UnknownWindowLabelShowsNothing) {
  const Json menu = create("Menu", {{"items", Json::array({{{"text", "a"}}})}});
  // An unknown label is answered like a success, so the observations are the only proof that
  // nothing was shown.
  EXPECT_EQ(call("popup", {{"rid", menu[0]}, {"kind", "Menu"}, {"window", "elsewhere"}}), nullptr);
  EXPECT_EQ(call("set_as_window_menu", {{"rid", menu[0]}, {"window", "elsewhere"}}), nullptr);
  EXPECT_TRUE(shell.observations("popup").empty());
  EXPECT_TRUE(shell.observations("window_menu").empty());
}

TEST_F(MenuCommands, WindowMenuShowsTheTreeAndItsChanges) {
  // One item of four different kinds, with a loosely written accelerator that must be shown in its
  // canonical form.
  const Json file{
      {"id", "file"},
      {"text", "&File"},
      {"items", Json::array({{{"id", "quit"}, {"text", "Quit"}, {"accelerator", "ctrl + shift + q"}},
                             {{"item", "Separator"}},
                             {{"id", "auto"}, {"text", "Auto save"}, {"checked", true}, {"enabled", false}},
                             {{"id", "me"}, {"text", "Profile"}, {"icon", "User"}}})}};
  const Json menu = create("Menu", {{"id", "bar"}, {"items", Json::array({file})}});
  // No window is named, so the menu goes to the window of the calling page, as the next check
  // shows.
  EXPECT_EQ(call("set_as_window_menu", {{"rid", menu[0]}}), nullptr);
  const Json shown = last("window_menu");
  EXPECT_EQ(shown["window"], "main");
  // The separator has no id from the page and gets one from the counter, so it is read from the
  // shown tree and put into the expected one.
  const Json separator_id = shown["menu"]["items"][0]["items"][1]["id"];
  const Json expected = Json::parse(R"({"id":"bar","kind":"Menu","enabled":true,"items":[
      {"id":"file","kind":"Submenu","text":"&File","enabled":true,"items":[
        {"id":"quit","kind":"MenuItem","text":"Quit","enabled":true,"accelerator":"Ctrl+Shift+Q"},
        {"id":)" + separator_id.dump() +
                                    R"(,"kind":"Predefined","enabled":true,"predefined":"Separator"},
        {"id":"auto","kind":"Check","text":"Auto save","enabled":false,"checked":true},
        {"id":"me","kind":"Icon","text":"Profile","enabled":true,"icon":"User"}]}]})");
  EXPECT_EQ(shown["menu"], expected);

  // A change to an item inside the attached menu shows the menu again.
  const Json submenu = call("get", {{"rid", menu[0]}, {"kind", "Menu"}, {"id", "file"}});
  // This is a new handle on the item in the attached menu. Changes made through it must reach the
  // window all the same.
  const Json quit = call("get", {{"rid", submenu[0]}, {"kind", "Submenu"}, {"id", "quit"}});
  struct Case {
    Json accelerator;
    Json shown;
  };
  // The order matters: the first bad text follows a valid one, so the null shows that it clears
  // the accelerator and does not leave the old one in place. A text that can't be read is not an
  // error to the page.
  const Case cases[] = {
      {"CTRL+SHIFT+Q", "Ctrl+Shift+Q"},
      {"Q+CTRL", nullptr},
      {"CTRL++Q", nullptr},
      {"Alt+F4", "Alt+F4"},
      {nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.accelerator.dump());
    const std::size_t before = shell.observations("window_menu").size();
    EXPECT_EQ(
        call("set_accelerator", {{"rid", quit[0]}, {"kind", "MenuItem"}, {"accelerator", c.accelerator}}),
        nullptr);
    // Exactly one new showing per call, even in the third row, where the accelerator was already
    // gone.
    ASSERT_EQ(shell.observations("window_menu").size(), before + 1);
    const Json node = last("window_menu")["menu"]["items"][0]["items"][0];
    // A missing member reads as null, which is what the rows without an accelerator expect.
    EXPECT_EQ(node.value("accelerator", Json()), c.shown);
  }

  const Json replacement = create("Menu");
  const Json previous = call("set_as_window_menu", {{"rid", replacement[0]}, {"window", "main"}});
  // The answer is the menu that was replaced, the same by its id but under a new resource id.
  ASSERT_TRUE(previous.is_array()) << previous;
  EXPECT_EQ(previous[1], "bar");
  EXPECT_NE(previous[0], menu[0]);
  // The old menu is no longer shown: changing it shows nothing.
  const std::size_t before = shell.observations("window_menu").size();
  // `quit` is still a valid handle after its menu was taken off the window, so the change itself
  // succeeds.
  EXPECT_EQ(call("set_text", {{"rid", quit[0]}, {"kind", "MenuItem"}, {"text", "Exit"}}), nullptr);
  EXPECT_EQ(shell.observations("window_menu").size(), before);
}

TEST_F(MenuCommands, DefaultMenuAsAppMenu) {
  const Json default_menu = call("create_default", Json::object());
  EXPECT_EQ(call("set_as_app_menu", {{"rid", default_menu[0]}}), nullptr);
  const Json tree = last("app_menu")["menu"];
  ASSERT_EQ(tree["items"].size(), 4u);
  // Gives the predefined names in their order. It would add a null for an ordinary item, and the
  // comparison would then fail.
  auto predefined_names = [](const Json& submenu) {
    Json names = Json::array();
    for (const Json& item : submenu["items"]) names.push_back(item["predefined"]);
    return names;
  };
  const Json& file = tree["items"][0];
  const Json& edit = tree["items"][1];
  const Json& window = tree["items"][2];
  const Json& help = tree["items"][3];
  EXPECT_EQ(file["text"], "File");
  EXPECT_EQ(predefined_names(file), Json::array({"CloseWindow", "Quit"}));
  EXPECT_EQ(edit["text"], "Edit");
  EXPECT_EQ(predefined_names(edit),
            Json::array({"Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "SelectAll"}));
  // The window and help submenus have fixed ids, so they can be found without knowing the counter.
  EXPECT_EQ(window["id"], "__shell_window_menu__");
  EXPECT_EQ(predefined_names(window), Json::array({"Minimize", "Maximize", "CloseWindow"}));
  EXPECT_EQ(help["id"], "__shell_help_menu__");
  EXPECT_EQ(help["items"][0]["text"], "&About");
  // No publisher or copyright is configured, so the dialog has the name and version only.
  EXPECT_EQ(help["items"][0]["about"], (Json{{"name", "Orlith"}, {"version", "1.0.0"}}));

  // The default menu comes back when another takes its place, recognised by its id as its resource
  // id may differ.
  const Json previous = call("set_as_app_menu", {{"rid", create("Menu")[0]}});
  ASSERT_TRUE(previous.is_array()) << previous;
  EXPECT_EQ(previous[1], default_menu[1]);
}

TEST_F(MenuCommands, PopupPositions) {
  // A submenu can be opened as a context menu on its own, without a menu around it.
  const Json menu = create("Submenu", {{"text", "context"}, {"items", Json::array({{{"text", "a"}}})}});
  struct Case {
    Json at;
    Json expected;
  };
  // Physical positions are whole numbers and may be negative; logical ones may have fractions. A
  // null position is passed on as null, so the test makes no claim about where the menu then
  // appears.
  const Case cases[] = {
      {nullptr, nullptr},
      {{{"Physical", {{"x", 5}, {"y", -6}}}}, {{"Physical", {{"x", 5}, {"y", -6}}}}},
      {{{"Logical", {{"x", 1.5}, {"y", 2}}}}, {{"Logical", {{"x", 1.5}, {"y", 2}}}}},
      {{{"Physical", {{"x", 1.5}, {"y", 2}}}},
       "error: invalid args `at` for command `popup`: invalid type: floating point `1.5`, expected i32"},
      {{{"Screen", {{"x", 1}, {"y", 2}}}},
       "error: invalid args `at` for command `popup`: unknown variant `Screen`, expected `Physical` or "
       "`Logical`"},
      {{{"Logical", {{"x", 1}}}}, "error: invalid args `at` for command `popup`: missing field `y`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.dump());
    const std::size_t before = shell.observations("popup").size();
    const Json answer = call("popup", {{"rid", menu[0]}, {"kind", "Submenu"}, {"at", c.at}});
    if (answer.is_string()) {
      EXPECT_EQ(answer, c.expected);
      // A bad position is found before the menu is shown, so a refused call must leave the count
      // as it was.
      EXPECT_EQ(shell.observations("popup").size(), before);
      continue;
    }
    const Json shown = last("popup");
    EXPECT_EQ(shown["window"], "main");
    EXPECT_EQ(shown["at"], c.expected);
    EXPECT_EQ(shown["menu"]["text"], "context");
  }
}

TEST_F(MenuCommands, ActivationReachesThePageOverTheItemsChannel) {
  // Made without the create() helper, because the test needs a channel number of its own, 42. The
  // item is in no menu; its id alone connects an activation to the channel.
  shell.invoke_ok("plugin:menu|new", Json{{"kind", "MenuItem"},
                                          {"options", {{"id", "save"}, {"text", "Save"}}},
                                          {"handler", "__CHANNEL__:42"}});
  (void)shell.take_scripts();
  auto activate = [&](const std::string& id) {
    // The activation is raised on the UI thread and the shell settles before the scripts are
    // taken, so they belong to this activation.
    shell.on_ui_thread([&] { shell.machine().menus().activate(id); });
    shell.settle();
    return shell.take_scripts();
  };
  EXPECT_EQ(
      activate("save"),
      std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(42, {message: \"save\", index: 0})"});
  // `index` counts the messages of one channel from 0, so the second pick carries 1.
  EXPECT_EQ(activate("save").at(0),
            "window.__SHELL_INTERNALS__.runCallback(42, {message: \"save\", index: 1})");
  // An id without a listener is dropped without a script or an error.
  EXPECT_TRUE(activate("nobody-listens").empty());

  // Registering the id again hands its activations to the new channel and ends the old one.
  const Json menu = create("Menu");
  EXPECT_EQ(
      call("append",
           {{"rid", menu[0]},
            {"kind", "Menu"},
            {"items", Json::array({{{"id", "save"}, {"text", "Save"}, {"handler", "__CHANNEL__:43"}}})}}),
      nullptr);
  // The end mark uses the next index of the old channel, 2 after the messages 0 and 1.
  EXPECT_EQ(shell.take_scripts(),
            std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(42, {end: true, index: 2})"});
  // The new channel counts from 0 again, and 42 gets nothing more.
  EXPECT_EQ(
      activate("save"),
      std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(43, {message: \"save\", index: 0})"});
}

TEST_F(MenuCommands, PickingACheckItemFlipsItWhereverItIsShown) {
  // Three check items in three situations: in the window's menu, in a context menu that was
  // opened, and in no menu at all. They start as false, true and false.
  const Json bar_item = create("Check", {{"id", "wrap"}, {"text", "Wrap"}, {"checked", false}});
  const Json context_item = create("Check", {{"id", "pin"}, {"text", "Pin"}, {"checked", true}});
  const Json hidden_item = create("Check", {{"id", "hidden"}, {"text", "Hidden"}});
  const Json bar = create("Menu", {{"items", Json::array({pair(bar_item, "Check")})}});
  ASSERT_EQ(call("set_as_window_menu", {{"rid", bar[0]}}), nullptr);
  const Json context = create("Menu", {{"items", Json::array({pair(context_item, "Check")})}});
  (void)popped_up(context, "Menu");
  // Returns once the shell has settled, so the reads that follow see the flipped state.
  auto pick = [&](const std::string& id) {
    shell.on_ui_thread([&] { shell.machine().menus().activate(id); });
    shell.settle();
  };
  // Each row lists all three states, so a pick that also changed another item would fail. Picking
  // `wrap` a second time turns it off again.
  const std::vector<std::pair<std::string, std::vector<bool>>> steps = {
      // wrap, pin, hidden after each pick
      {"wrap", {true, true, false}},
      {"pin", {true, false, false}},
      {"wrap", {false, false, false}},
      // An item in no shown menu cannot be picked; an id reported anyway changes nothing.
      {"hidden", {false, false, false}},
  };
  for (const auto& [id, expected] : steps) {
    SCOPED_TRACE(id);
    pick(id);
    // Read through the handles from `new`, not through the menus, so the change must be in the
    // item itself.
    EXPECT_EQ(call("is_checked", {{"rid", bar_item[0]}}), expected[0]);
    EXPECT_EQ(call("is_checked", {{"rid", context_item[0]}}), expected[1]);
    EXPECT_EQ(call("is_checked", {{"rid", hidden_item[0]}}), expected[2]);
  }
}

// The permission check comes before the search for the plugin. The listed keys pass it and fail
// because no tray plugin is found; a key without a grant is turned down earlier, with a different
// text.
TEST(TrayCommands, GrantedKeysFindNoFamily) {
  TestShell shell;
  for (const char* command :
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(shell.invoke_error(std::string("plugin:tray|") + command), "plugin tray not found");
  }
  // Its name is close to `set_icon_as_template` in the list, but it has no grant, so the refusal
  // comes from the permission check.
  EXPECT_EQ(shell.invoke_error("plugin:tray|set_icon_with_as_template"),
            "Command plugin:tray|set_icon_with_as_template not allowed by ACL");
}

}  // namespace
}  // namespace orlith::testing
