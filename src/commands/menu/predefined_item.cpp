/*
 * Maps predefined actions to their names and default texts through one table, and reads a page's
 * `item` value into a `PredefinedRequest`. Names are found by searching the table, while an
 * action's own row is found by index, so rows and enum must stay in the same order. Reading stops
 * at the first error and returns no partial result. An About icon is only sorted into its form
 * here; turning it into pixels happens when the menu is built.
 */
#include "commands/menu/predefined_item.hpp"

#include "bridge/command_args.hpp"

namespace orlith {
namespace {

struct PredefinedEntry {
  PredefinedAction action;
  std::string_view name;
  std::optional<std::string_view> default_text;
};

// `name` is both what pages must send, in exact case, and what a snapshot carries. A new action
// needs its row at the same position as in the enum.
constexpr PredefinedEntry kPredefined[] = {
    {PredefinedAction::Separator, "Separator", std::nullopt},
    {PredefinedAction::Copy, "Copy", "&Copy"},
    {PredefinedAction::Cut, "Cut", "Cu&t"},
    {PredefinedAction::Paste, "Paste", "&Paste"},
    {PredefinedAction::SelectAll, "SelectAll", "Select &All"},
    {PredefinedAction::Undo, "Undo", "Undo"},
    {PredefinedAction::Redo, "Redo", "Redo"},
    {PredefinedAction::Minimize, "Minimize", "&Minimize"},
    {PredefinedAction::Maximize, "Maximize", "Ma&ximize"},
    {PredefinedAction::Fullscreen, "Fullscreen", "Toggle Full Screen"},
    {PredefinedAction::Hide, "Hide", "&Hide"},
    {PredefinedAction::HideOthers, "HideOthers", "Hide Others"},
    {PredefinedAction::ShowAll, "ShowAll", "Show All"},
    {PredefinedAction::CloseWindow, "CloseWindow", "Close"},
    {PredefinedAction::Quit, "Quit", "&Exit"},
    {PredefinedAction::About, "About", "&About"},
    {PredefinedAction::Services, "Services", "Services"},
};

// The table is indexed by the action.
constexpr bool in_action_order() {
  // Swapping the rows of Copy and Cut, for example, puts action 2 at index 1, which gives false
  // and stops the build at the assertion below.
  for (std::size_t i = 0; i < std::size(kPredefined); ++i)
    if (static_cast<std::size_t>(kPredefined[i].action) != i) return false;
  return true;
}
static_assert(in_action_order());

// The index is not range-checked, so `action` must be an enumerator that has a row.
const PredefinedEntry& entry(PredefinedAction action) {
  return kPredefined[static_cast<std::size_t>(action)];
}

std::string expected_names() {
  std::string out = "expected one of ";
  bool first = true;
  for (const auto& e : kPredefined) {
    if (!first) out += ", ";
    first = false;
    out += "`" + std::string(e.name) + "`";
  }
  return out;
}

// The error lists every accepted name: `copy` gives "unknown variant `copy`, expected one of
// `Separator`, `Copy`, ...".
Result<PredefinedAction> action_named(const std::string& name) {
  for (const auto& e : kPredefined)
    if (e.name == name) return e.action;
  return fail("unknown variant `" + name + "`, " + expected_names());
}

// A missing key and a null both give an empty optional, which is a success; only a value that does
// not read as a string is an error.
Result<std::optional<std::string>> optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>{};
  auto text = ArgType<std::string>::read(*it);
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

// Every field is optional and unknown keys are ignored, so an empty object is valid metadata with
// nothing set.
Result<AboutRequest> read_about(const Json& value) {
  if (!value.is_object()) return std::unexpected(invalid_type(value, "a map"));
  AboutRequest about;
  // Refers into `about`, so the fields written through it are part of the returned value.
  AboutMetadata& texts = about.texts;
  struct TextField {
    const char* key;
    // A pointer to member lets one loop fill all the plain texts; a new text field needs just a
    // row in the table.
    std::optional<std::string> AboutMetadata::*field;
  };
  static constexpr TextField kTexts[] = {
      {"name", &AboutMetadata::name},
      {"version", &AboutMetadata::version},
      {"shortVersion", &AboutMetadata::short_version},
      {"comments", &AboutMetadata::comments},
      {"copyright", &AboutMetadata::copyright},
      {"license", &AboutMetadata::license},
      {"website", &AboutMetadata::website},
      {"websiteLabel", &AboutMetadata::website_label},
      {"credits", &AboutMetadata::credits},
  };
  for (const auto& [key, field] : kTexts) {
    auto text = optional_text(value, key);
    if (!text) return std::unexpected(text.error());
    texts.*field = std::move(*text);
  }
  // The authors are a list of strings, so they cannot go through the text table.
  if (auto it = value.find("authors"); it != value.end() && !it->is_null()) {
    auto authors = ArgType<std::vector<std::string>>::read(*it);
    if (!authors) return std::unexpected(authors.error());
    texts.authors = std::move(*authors);
  }
  if (auto it = value.find("icon"); it != value.end() && !it->is_null()) {
    // Takes the image forms only, so a string such as `Folder` counts as a file path here and not
    // as a named icon.
    auto icon = read_image_value(*it);
    if (!icon) return std::unexpected(icon.error());
    about.icon = std::move(*icon);
  }
  return about;
}

}  // namespace

std::string_view predefined_name(PredefinedAction action) { return entry(action).name; }

std::optional<std::string_view> predefined_default_text(PredefinedAction action) {
  return entry(action).default_text;
}

Result<PredefinedRequest> read_predefined_item(const Json& value) {
  if (value.is_string()) {
    auto action = action_named(value.get<std::string>());
    if (!action) return std::unexpected(action.error());
    // The name is known but the form is wrong, hence a different message from the one for an
    // unknown name.
    if (*action == PredefinedAction::About)
      return fail("invalid type: unit variant, expected newtype variant");
    return PredefinedRequest{*action, std::nullopt};
  }
  // Exactly one key is required, which also guarantees that `begin()` below points at an entry.
  if (!value.is_object() || value.size() != 1)
    return std::unexpected(invalid_type(value, "a predefined item name"));
  const auto only = value.begin();
  const std::string& name = only.key();
  const Json& content = only.value();
  // The name is checked before its content, so an unknown name is reported even when the content
  // is wrong too.
  auto action = action_named(name);
  if (!action) return std::unexpected(action.error());
  // For the other actions the object form adds nothing: `{"Copy": null}` gives the same request as
  // `"Copy"`.
  if (*action != PredefinedAction::About) {
    if (!content.is_null()) return std::unexpected(invalid_type(content, "null"));
    return PredefinedRequest{*action, std::nullopt};
  }
  // Null leaves `about` unset, while `{"About": {}}` sets it to empty metadata; the builder
  // carries this difference on into the menu object.
  if (content.is_null()) return PredefinedRequest{*action, std::nullopt};
  auto about = read_about(content);
  if (!about) return std::unexpected(about.error());
  return PredefinedRequest{*action, std::move(*about)};
}

}  // namespace orlith
