/*
 * Answers a page's menu commands: it builds menu objects, edits and lists them, shows them as
 * context menus and attaches them to windows or the application. A call enters through handle,
 * which settles it on the spot through run or, for commands that show or attach a menu, passes it
 * to run_on_worker, whose handlers go back to the UI thread for the actual work. Both paths find
 * objects by number in the calling web view's resource table, and new objects reach the page as
 * numbers from that table. Edits end with a republish through m_attachments. Activations flow the
 * other way: on_activated looks up the channel by menu id and sends the id to the page.
 */
#include "commands/menu_family.hpp"

#include <algorithm>

#include "commands/answer_on_worker.hpp"
#include "bridge/channel.hpp"
#include "bridge/command_args.hpp"
#include "bridge/ui_thread.hpp"
#include "commands/menu/default_menu.hpp"
#include "commands/menu/item_forms.hpp"

namespace orlith {
namespace {

// clang-format off
constexpr std::string_view kCommands[] = {
    "new", "create_default", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
    "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled",
    "set_accelerator", "is_checked", "set_checked", "set_icon", "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp"};
// clang-format on

constexpr std::string_view kUnexpectedKind = "unexpected menu item kind";

// Every name listed here needs its own branch in run_on_worker, which takes anything it does not
// recognise for set_as_window_menu.
bool runs_on_worker(std::string_view command) {
  return command == "popup" || command == "set_as_app_menu" || command == "set_as_window_menu";
}

// Callers ask this only after all arguments are read, so a malformed argument is reported ahead of
// an unsuitable kind.
bool holds_items(MenuKind kind) { return kind == MenuKind::Menu || kind == MenuKind::Submenu; }

// Which kinds a property command takes.
bool accepts(std::string_view command, MenuKind kind) {
  // Predefined items have text too; only the top-level Menu kind is refused.
  if (command == "text" || command == "set_text") return kind != MenuKind::Menu;
  if (command == "is_enabled" || command == "set_enabled")
    return kind != MenuKind::Menu && kind != MenuKind::Predefined;
  // Submenus and predefined items take no accelerator, though both have text.
  if (command == "set_accelerator")
    return kind == MenuKind::MenuItem || kind == MenuKind::Check || kind == MenuKind::Icon;
  // Any command not matched above ends here, so a new property command without a line of its own
  // would be held to the icon kinds.
  return kind == MenuKind::Submenu || kind == MenuKind::Icon;  // set_icon
}

// An error from args.value passes through unchanged, while a value that is no menu kind is
// reported against `key`, so the message names the argument the page got wrong.
Result<MenuKind> read_kind(const CommandArgs& args, std::string_view key = "kind") {
  auto value = args.value(key);
  if (!value) return std::unexpected(value.error());
  auto kind = read_menu_kind(**value);
  if (!kind) return std::unexpected(args.invalid(key, kind.error().message));
  return kind;
}

// [rid, kind] of an item the page holds.
Result<ExistingItemRequest> read_item_pair(const CommandArgs& args, std::string_view key) {
  auto value = args.value(key);
  if (!value) return std::unexpected(value.error());
  const Json& pair = **value;
  // The shape is settled first because pair[0] and pair[1] are read below without a further bounds
  // check. A list of one or three elements is refused here.
  if (!pair.is_array() || pair.size() != 2)
    return std::unexpected(args.invalid(key, invalid_type(pair, "a tuple of size 2").message));
  auto rid = ArgType<std::uint32_t>::read(pair[0]);
  if (!rid) return std::unexpected(args.invalid(key, rid.error().message));
  auto kind = read_menu_kind(pair[1]);
  if (!kind) return std::unexpected(args.invalid(key, kind.error().message));
  return ExistingItemRequest{*rid, *kind};
}

// `at`: {"Logical": {x, y}} with numbers or {"Physical": {x, y}} with whole numbers.
Result<std::optional<MenuPosition>> read_position(const CommandArgs& args) {
  // Two layers come back: the Result carries a bad argument, and the optional inside it is empty
  // when the page gave no position, which popup hands on as it is.
  auto value = args.optional_value("at");
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::optional<MenuPosition>{};
  const Json& at = **value;
  auto invalid = [&](std::string reason) { return std::unexpected(args.invalid("at", reason)); };
  // Exactly one key is required, because the code below looks at the first entry only. An object
  // with both "Logical" and "Physical" is refused instead of one being picked by key order.
  if (!at.is_object() || at.size() != 1) return invalid(invalid_type(at, "a position").message);
  const auto only = at.begin();
  const std::string& variant = only.key();
  if (variant != "Logical" && variant != "Physical")
    return invalid("unknown variant `" + variant + "`, expected `Physical` or `Logical`");
  const Json& point = only.value();
  if (!point.is_object()) return invalid(invalid_type(point, "a point").message);
  // Both keys must be known to exist before point["x"] and point["y"] are read: indexing a const
  // JSON object with a missing key is undefined behaviour in this library, not an error value.
  for (const char* key : {"x", "y"})
    if (!point.contains(key)) return invalid(std::string("missing field `") + key + "`");
  // Both coordinates are read before either is judged, and x is judged first, so a point with two
  // bad values reports the one for x.
  if (variant == "Logical") {
    auto x = ArgType<double>::read(point["x"]);
    auto y = ArgType<double>::read(point["y"]);
    if (!x) return invalid(x.error().message);
    if (!y) return invalid(y.error().message);
    return std::optional<MenuPosition>(LogicalMenuPosition{*x, *y});
  }
  auto x = ArgType<std::int32_t>::read(point["x"]);
  auto y = ArgType<std::int32_t>::read(point["y"]);
  if (!x) return invalid(x.error().message);
  if (!y) return invalid(y.error().message);
  return std::optional<MenuPosition>(PhysicalMenuPosition{*x, *y});
}

// Puts the object in the table and answers [number, id], for example [12, "open"]. The id is
// copied first because the move into the table leaves `object` empty.
Result<Json> reference(ResourceTable& table, std::shared_ptr<MenuObject> object) {
  const std::string id = object->id();
  const auto rid = table.add(std::move(object));
  if (!rid) return std::unexpected(rid.error());
  return Json::array({*rid, id});
}

// Like reference, but with the kind as a third element, for answers where the page cannot know
// which kind of item it is getting. Id and kind are both copied out before the object is moved
// away.
Result<Json> item_reference(ResourceTable& table, std::shared_ptr<MenuObject> object) {
  const std::string id = object->id();
  const std::string kind(menu_kind_name(object->kind()));
  const auto rid = table.add(std::move(object));
  if (!rid) return std::unexpected(rid.error());
  return Json::array({*rid, id, kind});
}

// The window named by `label`, else the one that hosts the calling web view; null when there is
// no such window (then nothing is shown and the call answers null).
ShellWindow* chosen_window(WindowManager& windows, const std::optional<std::string>& label,
                           const Invocation& call) {
  // A label that matches no window gives null; the calling window is used only when no label was
  // given at all.
  ShellWindow* window = windows.find_window(label ? *label : call.window_label);
  // Callers dereference native() without a test of their own and rely on this one.
  if (!window || !window->native() || window->destroyed()) return nullptr;
  return window;
}

}  // namespace

// No activation handler is installed here. That waits for initialise, so picks made earlier do not
// reach this object.
MenuFamily::MenuFamily(ShellServices& services)
    : m_services(services), m_attachments(services.platform.menus, services.windows) {}

// The body runs before the members are destroyed, so the handler is cleared while m_channels and
// m_attachments, which it uses, still exist.
MenuFamily::~MenuFamily() {
  // The native menus outlive the application in tests; they must not call into a family that is gone.
  m_services.platform.menus.set_activation_handler(nullptr);
}

// This list decides which names the family claims. A new command needs an entry here and a branch
// in run or run_on_worker, since neither of those reports an unknown name.
bool MenuFamily::has_command(std::string_view command) const {
  return std::find(std::begin(kCommands), std::end(kCommands), command) != std::end(kCommands);
}

Result<void> MenuFamily::initialise() {
  // The handler holds a bare `this`, which stays valid because the destructor takes the handler
  // out again.
  m_services.platform.menus.set_activation_handler([this](const std::string& id) { on_activated(id); });
  return {};
}

void MenuFamily::handle(Invocation call, Resolver resolver) {
  // The command is tested before `call` is moved into the lambda. The lambda owns the invocation
  // from then on but only borrows the family, which therefore has to outlive the queued work.
  if (runs_on_worker(call.command))
    return answer_on_worker(std::move(resolver), [this, call = std::move(call)] { return run_on_worker(call); });
  resolver.settle(run(call));
}

// The message is the bare id as a JSON string. A failed send is dropped, because no call is
// waiting for an answer to it.
void MenuFamily::on_activated(const std::string& menu_id) {
  // A check item flips when picked, as the window system shows it; the page reads the new state.
  m_attachments.toggle_check_items(menu_id);
  // An id nobody registered a channel for is not an error: nothing listens.
  if (auto channel = m_channels.find(menu_id)) (void)channel->send(Json(menu_id));
}

// Tables are picked by web view label, so a number means something only to the web view that
// received it; the same number sent from another one is looked up in a different table.
ResourceTable& MenuFamily::table(const Invocation& call) const {
  return m_services.resources.for_webview(call.webview_label);
}

// Each channel carries the caller's label and document, which is what on_document_started goes by
// when it drops the channels of documents that have been replaced. Ids and callbacks come from the
// builder, so this must follow a successful build.
void MenuFamily::register_handlers(const Invocation& call, const MenuBuilder& builder) {
  for (const auto& [menu_id, callback] : builder.handlers())
    m_channels.set(menu_id, std::make_shared<Channel>(callback, PageRef{call.webview_label, call.document},
                                                      m_services.scripts, m_services.channel_data));
}

Result<Json> MenuFamily::run(const Invocation& call) {
  const CommandArgs args(call.command, call.body);
  const std::string& command = call.command;
  if (command == "new") return create(call, args);
  // The default menu takes no arguments, and no channels are registered for its items here.
  if (command == "create_default") return reference(table(call), build_default_menu(m_services.context));
  if (command == "append" || command == "prepend" || command == "insert") return add_items(call, args);
  if (command == "remove") return remove(call, args);
  if (command == "remove_at") return remove_at(call, args);
  if (command == "items") return list_items(call, args);
  if (command == "get") return get(call, args);
  if (command == "is_checked" || command == "set_checked") return checked_property(call, args);
  if (command == "set_as_windows_menu_for_nsapp" || command == "set_as_help_menu_for_nsapp") {
    // Menus with a role of their own exist on another platform only.
    auto rid = args.get<std::uint32_t>("rid");
    // The number is still read, so a malformed call fails as it would elsewhere. It is not looked
    // up, so a number that names nothing also answers null.
    if (!rid) return std::unexpected(rid.error());
    return Json();
  }
  // The remaining commands read or write the text, enabled state, accelerator or icon of one item.
  return item_property(call, args);
}

Result<Json> MenuFamily::run_on_worker(const Invocation& call) {
  const CommandArgs args(call.command, call.body);
  if (call.command == "popup") return popup(call, args);
  if (call.command == "set_as_app_menu") return set_as_app_menu(call, args);
  return set_as_window_menu(call, args);
}

// Reads and checks every argument before anything is built, so a malformed call leaves no object
// and no channel behind.
Result<Json> MenuFamily::create(const Invocation& call, const CommandArgs& args) {
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto options = args.optional_value("options");
  if (!options) return std::unexpected(options.error());
  auto handler_value = args.value("handler");
  if (!handler_value) return std::unexpected(handler_value.error());
  auto handler = Channel::parse_reference(**handler_value);
  if (!handler) return std::unexpected(args.invalid("handler", handler.error().message));

  auto request = read_new_options(*options, *kind);
  if (!request) return std::unexpected(args.invalid("options", request.error().message));
  // For a predefined item the options say which one is meant, so options that are absent or lack
  // it cannot be built from.
  if (*kind == MenuKind::Predefined && !request->predefined)
    return std::unexpected(args.invalid("options", "missing field `item`"));
  request->handler = *handler;

  ResourceTable& rids = table(call);
  MenuBuilder builder(rids);
  auto object = builder.build(*request);
  if (!object) return std::unexpected(object.error());
  // The channels are in place before the page learns the object's number.
  register_handlers(call, builder);
  return reference(rids, std::move(*object));
}

// Works in two passes so that a refused item leaves the menu as it was: all items are built and
// checked first, and only then does the first insert happen. One republish at the end covers the
// whole batch.
Result<Json> MenuFamily::add_items(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto items_value = args.value("items");
  if (!items_value) return std::unexpected(items_value.error());
  auto requests = read_item_list(**items_value);
  if (!requests) return std::unexpected(args.invalid("items", requests.error().message));
  // Stays 0 for prepend, which is then simply an insert at the front. For append it is not used.
  std::uint64_t position = 0;
  if (call.command == "insert") {
    auto given = args.get<std::uint64_t>("position");
    if (!given) return std::unexpected(given.error());
    position = *given;
  }
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));

  ResourceTable& rids = table(call);
  // The target is looked up before the items are built, so a wrong number costs no building.
  auto target = find_menu_object(rids, *rid, *kind);
  if (!target) return std::unexpected(target.error());
  MenuBuilder builder(rids);
  auto items = builder.build_items(*requests);
  if (!items) return std::unexpected(items.error());
  // This pass only asks; the menu is not touched until every item has been accepted.
  for (const auto& item : *items)
    if (auto ok = (*target)->check_insert(*item); !ok) return std::unexpected(ok.error());

  MenuObject& menu = **target;
  // A position past the end means the end: with 3 items, position 10 becomes 3. The smaller value
  // is taken in 64 bits before the cast, so a huge position cannot be cut down to a small index
  // where size_t is narrower.
  std::size_t at = call.command == "append"
                       ? menu.items().size()
                       : static_cast<std::size_t>(std::min<std::uint64_t>(position, menu.items().size()));
  std::size_t inserted = 0;
  // Adding `inserted` keeps the given order: two items put in at 1 land at 1 and 2, where a fixed
  // index would reverse them.
  for (auto& item : *items) {
    // The rollback goes from the last insert to the first, so the indices still to be removed do
    // not shift. With at = 1 and inserted = 2 it removes index 2, then index 1. The counter wraps
    // below zero when the loop ends and is not read again.
    if (auto ok = menu.insert(at + inserted, item); !ok) {
      // Only the same object given twice can get here; take back what this call put in.
      while (inserted-- > 0) (void)menu.remove_at(at + inserted);
      return std::unexpected(ok.error());
    }
    ++inserted;
  }
  register_handlers(call, builder);
  m_attachments.republish(menu);
  return Json();
}

// Cuts the item out of the menu but does not take its number out of the table here. A remove that
// fails returns before the republish.
Result<Json> MenuFamily::remove(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto item_pair = read_item_pair(args, "item");
  if (!item_pair) return std::unexpected(item_pair.error());
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));

  ResourceTable& rids = table(call);
  auto menu = find_menu_object(rids, *rid, *kind);
  if (!menu) return std::unexpected(menu.error());
  auto item = find_menu_object(rids, item_pair->rid, item_pair->kind);
  if (!item) return std::unexpected(item.error());
  if (auto ok = (*menu)->remove(**item); !ok) return std::unexpected(ok.error());
  m_attachments.republish(**menu);
  return Json();
}

Result<Json> MenuFamily::remove_at(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto position = args.get<std::uint64_t>("position");
  if (!position) return std::unexpected(position.error());
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));

  ResourceTable& rids = table(call);
  auto menu = find_menu_object(rids, *rid, *kind);
  if (!menu) return std::unexpected(menu.error());
  // Unlike insert, a position past the end is not moved to the nearest valid one: it answers null
  // and changes nothing. The test is made on the 64-bit value, so the cast below cannot lose
  // anything.
  if (*position >= (*menu)->items().size()) return Json();
  auto removed = (*menu)->remove_at(static_cast<std::size_t>(*position));
  // The republish precedes the table entry, so it happens even when the table cannot take the
  // removed item.
  m_attachments.republish(**menu);
  return item_reference(rids, std::move(removed));
}

// Listing is more than a read: each item is added to the caller's table so that the page gets a
// number to address it by. An empty menu answers an empty array.
Result<Json> MenuFamily::list_items(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));
  ResourceTable& rids = table(call);
  auto menu = find_menu_object(rids, *rid, *kind);
  if (!menu) return std::unexpected(menu.error());
  Json out = Json::array();
  for (const auto& item : (*menu)->items()) {
    auto reference_of_item = item_reference(rids, item);
    if (!reference_of_item) return reference_of_item;
    out.push_back(std::move(*reference_of_item));
  }
  return out;
}

Result<Json> MenuFamily::get(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto id = args.get<std::string>("id");
  if (!id) return std::unexpected(id.error());
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));
  ResourceTable& rids = table(call);
  auto menu = find_menu_object(rids, *rid, *kind);
  if (!menu) return std::unexpected(menu.error());
  auto item = (*menu)->find_item(*id);
  // An id with no match answers null, whereas a menu number that cannot be resolved is an error.
  if (!item) return Json();
  return item_reference(rids, std::move(item));
}

// Goes in a fixed order: read the new value, check that the kind has the property, look up the
// object, then read or write it. Errors therefore come out in that order, and nothing is changed
// unless all the checks pass.
Result<Json> MenuFamily::item_property(const Invocation& call, const CommandArgs& args) {
  const std::string& command = call.command;
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());

  // At most one of these is filled, by the setter that is running; the getters leave all of them
  // empty.
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<std::string> accelerator;
  std::optional<IconValue> icon;
  if (command == "set_text") {
    auto given = args.get<std::string>("text");
    if (!given) return std::unexpected(given.error());
    text = std::move(*given);
  } else if (command == "set_enabled") {
    auto given = args.get<bool>("enabled");
    if (!given) return std::unexpected(given.error());
    enabled = *given;
  } else if (command == "set_accelerator") {
    // A missing accelerator is allowed and means that the item should have none.
    auto given = args.get_optional<std::string>("accelerator");
    if (!given) return std::unexpected(given.error());
    accelerator = std::move(*given);
  } else if (command == "set_icon") {
    auto given = args.optional_value("icon");
    if (!given) return std::unexpected(given.error());
    // With no icon given, `icon` stays empty and the set_icon call further down receives an empty
    // value.
    if (*given) {
      auto read = read_icon_value(**given);
      if (!read) return std::unexpected(args.invalid("icon", read.error().message));
      icon = std::move(*read);
    }
  }
  if (!accepts(command, *kind)) return fail(std::string(kUnexpectedKind));

  ResourceTable& rids = table(call);
  auto found = find_menu_object(rids, *rid, *kind);
  if (!found) return std::unexpected(found.error());
  MenuObject& object = **found;
  // The getters return here, so only the setters reach the republish.
  if (command == "text") return Json(object.text());
  if (command == "is_enabled") return Json(object.enabled());
  if (command == "set_text") {
    object.set_text(std::move(*text));
  } else if (command == "set_enabled") {
    object.set_enabled(*enabled);
  } else if (command == "set_accelerator") {
    // Text that is not an accelerator leaves the item without one; it is not an error.
    object.set_accelerator(accelerator ? parse_accelerator(*accelerator) : std::nullopt);
  } else {
    std::optional<MenuIcon> native;
    if (icon) {
      // Conversion gets the table as well as the value and can fail. It comes before set_icon, so
      // a failure leaves the current icon in place.
      auto converted = to_native_icon(*icon, rids);
      if (!converted) return std::unexpected(converted.error());
      native = std::move(*converted);
    }
    object.set_icon(std::move(native));
  }
  m_attachments.republish(object);
  return Json();
}

// Takes no `kind` argument, since the lookup asks for a check item in every case. An empty
// `checked` marks the call as is_checked, a filled one as set_checked.
Result<Json> MenuFamily::checked_property(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  std::optional<bool> checked;
  if (call.command == "set_checked") {
    auto given = args.get<bool>("checked");
    if (!given) return std::unexpected(given.error());
    checked = *given;
  }
  auto item = find_menu_object(table(call), *rid, MenuKind::Check);
  if (!item) return std::unexpected(item.error());
  if (!checked) return Json((*item)->checked());
  (*item)->set_checked(*checked);
  m_attachments.republish(**item);
  return Json();
}

// Arguments are parsed on the worker; the window, the table and the menu are touched only inside
// the lambda, on the UI thread. The lambda captures locals by reference, so it must not be kept
// beyond this call.
Result<Json> MenuFamily::popup(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto kind = read_kind(args);
  if (!kind) return std::unexpected(kind.error());
  auto label = args.get_optional<std::string>("window");
  if (!label) return std::unexpected(label.error());
  auto at = read_position(args);
  if (!at) return std::unexpected(at.error());
  if (!holds_items(*kind)) return fail(std::string(kUnexpectedKind));

  return ask_ui_thread_for(m_services.platform.loop, [&]() -> Result<Json> {
    // The window is settled before the menu, so a call for a window that is gone answers null even
    // if its menu number is wrong too.
    ShellWindow* window = chosen_window(m_services.windows, *label, call);
    if (!window) return Json();
    auto menu = find_menu_object(table(call), *rid, *kind);
    if (!menu) return std::unexpected(menu.error());
    // A pick ends up in on_activated, which flips check items through m_attachments, so the menu
    // is noted there before it is shown.
    m_attachments.note_popup(*menu);
    m_services.platform.menus.popup(*window->native(), (*menu)->snapshot(), *at);
    return Json();
  });
}

// Answers the menu that was replaced, under a number the page can use to put it back, or null when
// there was none. The kind is fixed to Menu, so a submenu cannot be named here.
Result<Json> MenuFamily::set_as_app_menu(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  return ask_ui_thread_for(m_services.platform.loop, [&]() -> Result<Json> {
    ResourceTable& rids = table(call);
    auto menu = find_menu_object(rids, *rid, MenuKind::Menu);
    if (!menu) return std::unexpected(menu.error());
    auto previous = m_attachments.set_app_menu(std::move(*menu));
    if (!previous) return Json();
    return reference(rids, std::move(previous));
  });
}

Result<Json> MenuFamily::set_as_window_menu(const Invocation& call, const CommandArgs& args) {
  auto rid = args.get<std::uint32_t>("rid");
  if (!rid) return std::unexpected(rid.error());
  auto label = args.get_optional<std::string>("window");
  if (!label) return std::unexpected(label.error());
  return ask_ui_thread_for(m_services.platform.loop, [&]() -> Result<Json> {
    ShellWindow* window = chosen_window(m_services.windows, *label, call);
    if (!window) return Json();
    ResourceTable& rids = table(call);
    auto menu = find_menu_object(rids, *rid, MenuKind::Menu);
    if (!menu) return std::unexpected(menu.error());
    // Null has two meanings for the page: no usable window was found, or the window had no earlier
    // menu to hand back.
    auto previous = m_attachments.set_window_menu(*window, std::move(*menu));
    if (!previous) return Json();
    return reference(rids, std::move(previous));
  });
}

std::unique_ptr<CommandFamily> make_menu_family(ShellServices& services) {
  return std::make_unique<MenuFamily>(services);
}

}  // namespace orlith
