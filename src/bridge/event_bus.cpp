/*
 * Keeps native records of the pages' event listeners and delivers events by running one script per
 * web view. Registration runs the page script first and adds the native record second. Delivery
 * collects the matching ids under the lock, then evaluates the script with the lock released.
 * Listener ids come from one counter shared by all web views.
 */
#include "bridge/event_bus.hpp"

#include "base/json_writer.hpp"
#include "bridge/script_text.hpp"

namespace orlith {

// The page registry maps event name to listener id to {target, handlerId}. Its objects have no
// prototype, so an event named "toString" is not mistaken for one already registered. Each
// listener entry is configurable so that it can be deleted later; the maps around it are not.
std::string listener_registration_script(const std::string& event, const EventTarget& target,
                                         std::uint32_t id, std::uint32_t handler_id) {
  const std::string name = script_safe_json(Json(event));
  return "(function () {\n"
         "  if (!Object.prototype.hasOwnProperty.call(window, '__internal_unstable_listeners_object_id__')) {\n"
         "    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {value: Object.create(null)});\n"
         "  }\n"
         "  const registry = window.__internal_unstable_listeners_object_id__;\n"
         "  if (!(" + name + " in registry)) {\n"
         "    Object.defineProperty(registry, " + name + ", {value: Object.create(null)});\n"
         "  }\n"
         "  Object.defineProperty(registry[" + name + "], '" + std::to_string(id) + "', {\n"
         "    value: {target: " + script_safe_json(target.to_json()) + ", handlerId: " +
         std::to_string(handler_id) + "},\n"
         "    configurable: true\n"
         "  });\n"
         "})()";
}

// For event "saved" and ids 3 and 7 the script ends in "}, [3,7])". The optional call makes it do
// nothing in a page where the dispatcher is not defined.
std::string event_delivery_script(const std::string& event, const Json& payload,
                                  const std::vector<std::uint32_t>& ids) {
  // The name is written as it is: validation leaves only letters, digits, '-', '/', ':' and
  // '_', none of which can end a single-quoted literal.
  // Built in place: the payload can be megabytes. It is not put inside a function either: the
  // engine reads a function's text a second time when the function first runs, which for a long
  // payload cost milliseconds, more once the page had run many scripts.
  std::string script = "window.__internal_unstable_listeners_function_id__?.({event: '" + event + "', payload: ";
  append_json(script, payload, JsonTextForm::ScriptSafe);
  script += "}, [";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) script += ",";
    script += std::to_string(ids[i]);
  }
  script += "])";
  return script;
}

EventBus::EventBus(PageScripts& scripts, std::function<std::vector<std::string>()> open_webviews)
    : m_scripts(scripts), m_open_webviews(std::move(open_webviews)) {}

Result<std::uint32_t> EventBus::listen(const std::string& webview_label, const std::string& event,
                                       const EventTarget& target, std::uint32_t handler_id) {
  // The id is needed inside the script, so it is taken before the outcome is known; a failed
  // registration leaves a gap in the numbering.
  const std::uint32_t id = m_next_id.fetch_add(1);
  auto registered =
      m_scripts.evaluate_now(webview_label, listener_registration_script(event, target, id, handler_id));
  if (!registered) return std::unexpected(registered.error());
  std::lock_guard lock(m_mutex);
  Records& records = m_records[webview_label][event];
  // The set sorts by kind, then label, then id, and delivery follows that order. Listeners for Any
  // come first, and those with equal targets run from lowest id to highest, which is registration
  // order until the counter wraps.
  records.in_order.emplace(target, id);
  records.by_id.emplace(id, target);
  return id;
}

void EventBus::unlisten(const std::string& event, std::uint32_t id) {
  std::lock_guard lock(m_mutex);
  for (auto& [webview, events] : m_records) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    Records& records = it->second;
    if (auto listener = records.by_id.find(id); listener != records.by_id.end()) {
      // The set is keyed by target and id together, so by_id supplies the target. This erase must
      // come first, because the next one destroys the listener's target.
      records.in_order.erase({listener->second, id});
      records.by_id.erase(listener);
    }
    // Dropping the empty entry lets deliver skip this page for the event. Only the inner map
    // changes, so the outer loop's iteration stays valid.
    if (records.by_id.empty()) events.erase(it);
  }
}

void EventBus::forget_webview(const std::string& webview_label) {
  std::lock_guard lock(m_mutex);
  m_records.erase(webview_label);
}

Result<void> EventBus::deliver(const std::string& event, const Json& payload, const Filter& filter) {
  for (const std::string& webview : m_open_webviews()) {
    std::vector<std::uint32_t> ids;
    {
      // The lock covers only the collecting of ids. The mutex is not recursive, so holding it
      // while the script is evaluated would deadlock if that led back into listen or unlisten on
      // this thread.
      std::lock_guard lock(m_mutex);
      auto page = m_records.find(webview);
      if (page == m_records.end()) continue;
      auto records = page->second.find(event);
      if (records == page->second.end()) continue;
      // An empty filter is tested before it is called, since calling an empty std::function
      // throws; emit relies on this by passing nullptr.
      for (const auto& [target, id] : records->second.in_order)
        if (target.kind == EventTarget::Kind::Any || !filter || filter(target)) ids.push_back(id);
    }
    auto delivered = m_scripts.evaluate_now(webview, event_delivery_script(event, payload, ids));
    if (!delivered) return delivered;
  }
  return {};
}

Result<void> EventBus::emit(const std::string& event, const Json& payload) {
  return deliver(event, payload, nullptr);
}

Result<void> EventBus::emit_to(const EventTarget& target, const std::string& event,
                               const Json& payload) {
  if (target.kind == EventTarget::Kind::Any) return emit(event, payload);
  // Capturing by reference is enough because deliver is finished with the filter when it returns.
  return deliver(event, payload, [&target](const EventTarget& listener) { return reaches(target, listener); });
}

Result<void> EventBus::emit_to_window(const std::string& window_label, const std::string& event,
                                      const Json& payload) {
  return deliver(event, payload,
                 [&window_label](const EventTarget& listener) { return reaches_window(window_label, listener); });
}

// Unlike deliver, this does not count listeners for Any: false does not mean that emit_to_window
// would reach nobody.
bool EventBus::has_window_listener(const std::string& event, const std::string& window_label) const {
  std::lock_guard lock(m_mutex);
  for (const auto& [webview, events] : m_records) {
    auto it = events.find(event);
    if (it == events.end()) continue;
    for (const auto& [target, id] : it->second.in_order)
      if ((target.kind == EventTarget::Kind::Window || target.kind == EventTarget::Kind::WebviewWindow) &&
          target.label == window_label)
        return true;
  }
  return false;
}

}  // namespace orlith
