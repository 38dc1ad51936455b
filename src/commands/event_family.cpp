#include "commands/event_family.hpp"

#include "commands/answer_on_worker.hpp"
#include "bridge/command_args.hpp"
#include "bridge/event_bus.hpp"
#include "bridge/ui_thread.hpp"

namespace orlith {
namespace embedded {
extern const std::string_view bridge_event_family_js;
}

namespace {

Result<std::string> read_event_name(const CommandArgs& args) {
  auto name = args.get<std::string>("event");
  if (!name) return name;
  if (!is_valid_event_name(*name)) return std::unexpected(args.invalid("event", kInvalidEventNameReason));
  return name;
}

Result<EventTarget> read_target(const CommandArgs& args) {
  auto value = args.value("target");
  if (!value) return std::unexpected(value.error());
  auto target = EventTarget::from_json(**value);
  if (!target) return std::unexpected(args.invalid("target", target.error().message));
  return target;
}

// The payload where the call holds it (it can be megabytes: it is not copied), or null.
const Json& read_payload(const CommandArgs& args) {
  static const Json kNone;
  auto payload = args.optional_value("payload");
  return payload && *payload ? **payload : kNone;
}

}  // namespace

bool EventFamily::has_command(std::string_view command) const {
  return command == "listen" || command == "unlisten" || command == "emit" || command == "emit_to";
}

std::optional<std::string> EventFamily::page_script() const {
  return std::string(embedded::bridge_event_family_js);
}

void EventFamily::handle(Invocation call, Resolver resolver) {
  // The event commands run on the worker pool and ask the UI thread for page work.
  answer_on_worker(std::move(resolver), [this, call = std::move(call)] { return run(call); });
}

Result<Json> EventFamily::run(const Invocation& call) {
  const CommandArgs args(call.command, call.body);
  EventBus& bus = m_services.events;
  EventLoop& loop = m_services.platform.loop;

  if (call.command == "unlisten") {
    auto event = read_event_name(args);
    if (!event) return std::unexpected(event.error());
    auto id = args.get<std::uint32_t>("eventId");
    if (!id) return std::unexpected(id.error());
    bus.unlisten(*event, *id);
    return Json();
  }

  auto event = read_event_name(args);
  if (!event) return std::unexpected(event.error());

  if (call.command == "listen") {
    auto target = read_target(args);
    if (!target) return std::unexpected(target.error());
    auto handler = args.get<std::uint32_t>("handler");
    if (!handler) return std::unexpected(handler.error());
    auto id = ask_ui_thread_for(loop, [&] { return bus.listen(call.webview_label, *event, *target, *handler); });
    if (!id) return std::unexpected(id.error());
    return Json(*id);
  }

  const Json& payload = read_payload(args);
  Result<void> sent;
  if (call.command == "emit") {
    sent = ask_ui_thread_for(loop, [&] { return bus.emit(*event, payload); });
  } else {
    auto target = read_target(args);
    if (!target) return std::unexpected(target.error());
    sent = ask_ui_thread_for(loop, [&] { return bus.emit_to(*target, *event, payload); });
  }
  if (!sent) return std::unexpected(sent.error());
  return Json();
}

}  // namespace orlith

namespace orlith {
std::unique_ptr<CommandFamily> make_event_family(ShellServices& services) {
  return std::make_unique<EventFamily>(services);
}
}  // namespace orlith
