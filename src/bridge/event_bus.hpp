#pragma once
// Named events between the shell and its pages: the native listener records and delivery.
// Records are kept per web view, behind one lock; delivery scripts run on the UI thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/error.hpp"
#include "base/json.hpp"
#include "bridge/event_target.hpp"
#include "bridge/page_scripts.hpp"

namespace orlith {

class EventBus {
 public:
  // `open_webviews` lists the labels of the web views open now (UI thread).
  EventBus(PageScripts& scripts, std::function<std::vector<std::string>()> open_webviews);

  // UI thread. Registers a listener in `webview_label`'s page and returns its id. The record is
  // made only when the page's registration script could be evaluated.
  Result<std::uint32_t> listen(const std::string& webview_label, const std::string& event,
                               const EventTarget& target, std::uint32_t handler_id);
  // Any thread. Removes every record with `id` under `event`, in all web views.
  void unlisten(const std::string& event, std::uint32_t id);
  // Any thread. Removes every record of `webview_label`'s page (it has loaded a new document).
  void forget_webview(const std::string& webview_label);

  // UI thread. Delivers to every open web view's listeners that `filter` lets through (all
  // when none); a listener for Any always receives. Stops at the first page that cannot be
  // reached and returns its error.
  using Filter = std::function<bool(const EventTarget&)>;
  Result<void> deliver(const std::string& event, const Json& payload, const Filter& filter);
  Result<void> emit(const std::string& event, const Json& payload);
  Result<void> emit_to(const EventTarget& target, const std::string& event, const Json& payload);
  // The window filter of the shell's own window events.
  Result<void> emit_to_window(const std::string& window_label, const std::string& event,
                              const Json& payload);

  // Whether some page listens for `event` with a target of Window or WebviewWindow `label`.
  bool has_window_listener(const std::string& event, const std::string& window_label) const;

 private:
  // One event's listeners in one page: in delivery order, and by id, so that taking one away
  // costs no walk over the others.
  struct Records {
    std::set<std::pair<EventTarget, std::uint32_t>> in_order;
    std::unordered_map<std::uint32_t, EventTarget> by_id;
  };

  PageScripts& m_scripts;
  std::function<std::vector<std::string>()> m_open_webviews;
  std::atomic<std::uint32_t> m_next_id{0};
  mutable std::mutex m_mutex;
  std::map<std::string, std::map<std::string, Records>> m_records;  // web view -> event -> records
};

// The page script that records a listener in the page's registry.
std::string listener_registration_script(const std::string& event, const EventTarget& target,
                                         std::uint32_t id, std::uint32_t handler_id);
// The page script that hands an event to the page's dispatcher with the ids of its listeners.
std::string event_delivery_script(const std::string& event, const Json& payload,
                                  const std::vector<std::uint32_t>& ids);

}  // namespace orlith
