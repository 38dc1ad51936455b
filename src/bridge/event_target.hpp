#pragma once
// Who an event is for, and which listeners it reaches.
#include <string>

#include "base/error.hpp"
#include "base/json.hpp"

namespace orlith {

struct EventTarget {
  enum class Kind { Any, AnyLabel, App, Window, Webview, WebviewWindow };
  Kind kind = Kind::Any;
  std::string label;  // for AnyLabel, Window, Webview and WebviewWindow

  static EventTarget any() { return {Kind::Any, {}}; }
  // Reads {"kind": ..., "label": ...}; the error is the reason text of an invalid-args message.
  static Result<EventTarget> from_json(const Json& value);
  Json to_json() const;

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
  friend auto operator<=>(const EventTarget&, const EventTarget&) = default;
};

// Whether a listener registered with `listener` receives an event sent to `sent_to` (a listener
// for Any receives everything).
bool reaches(const EventTarget& sent_to, const EventTarget& listener);
// The filter of the shell's window events: Any, Window L and WebviewWindow L.
bool reaches_window(const std::string& window_label, const EventTarget& listener);

// Letters and digits of any script, '-', '/', ':' and '_'; the empty name passes.
bool is_valid_event_name(std::string_view name);
extern const std::string_view kInvalidEventNameReason;

}  // namespace orlith
