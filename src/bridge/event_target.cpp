/*
 * Converts event targets to and from JSON and decides which listeners an event reaches. kKinds
 * ties each kind to its JSON name for both directions, and has_label decides whether a label is
 * read or written. reaches matches a listener against the target an event was sent to, while
 * reaches_window applies a different rule for a window's label.
 */
#include "bridge/event_target.hpp"

#include <array>

#include "base/unicode.hpp"

namespace orlith {

const std::string_view kInvalidEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

namespace {

constexpr std::array<std::pair<std::string_view, EventTarget::Kind>, 6> kKinds{{
    {"Any", EventTarget::Kind::Any},
    {"AnyLabel", EventTarget::Kind::AnyLabel},
    {"App", EventTarget::Kind::App},
    {"Window", EventTarget::Kind::Window},
    {"Webview", EventTarget::Kind::Webview},
    {"WebviewWindow", EventTarget::Kind::WebviewWindow},
}};

bool has_label(EventTarget::Kind kind) {
  return kind != EventTarget::Kind::Any && kind != EventTarget::Kind::App;
}

}  // namespace

Result<EventTarget> EventTarget::from_json(const Json& value) {
  if (!value.is_object()) return fail("invalid type: expected an event target object");
  auto kind_it = value.find("kind");
  if (kind_it == value.end()) return fail("missing field `kind`");
  if (!kind_it->is_string()) return fail("invalid type: expected a string for field `kind`");
  const std::string kind_text = kind_it->get<std::string>();
  for (const auto& [name, kind] : kKinds) {
    if (name != kind_text) continue;
    EventTarget target{kind, {}};
    // A label sent with Any or App is ignored, so such a target keeps an empty label.
    if (has_label(kind)) {
      auto label_it = value.find("label");
      if (label_it == value.end()) return fail("missing field `label`");
      if (!label_it->is_string()) return fail("invalid type: expected a string for field `label`");
      target.label = label_it->get<std::string>();
    }
    return target;
  }
  return fail("unknown variant `" + kind_text +
              "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

Json EventTarget::to_json() const {
  for (const auto& [name, k] : kKinds)
    if (k == kind) return has_label(kind) ? Json{{"kind", name}, {"label", label}} : Json{{"kind", name}};
  // Reached only by a kind that kKinds lacks; the table now names all six.
  return Json{{"kind", "Any"}};
}

bool reaches(const EventTarget& sent_to, const EventTarget& listener) {
  using Kind = EventTarget::Kind;
  if (listener.kind == Kind::Any || sent_to.kind == Kind::Any) return true;
  switch (sent_to.kind) {
    // AnyLabel "main" reaches AnyLabel, Window, Webview and WebviewWindow listeners labelled
    // "main". App is refused because it has no label.
    case Kind::AnyLabel:
      return listener.kind != Kind::App && listener.kind != Kind::Any && listener.label == sent_to.label;
    // Window "main" reaches Window "main" and AnyLabel "main", but not WebviewWindow "main".
    case Kind::Window:
    case Kind::Webview:
    case Kind::WebviewWindow:
      return (listener.kind == Kind::AnyLabel || listener.kind == sent_to.kind) &&
             listener.label == sent_to.label;
    case Kind::App:
      return listener.kind == Kind::App;
    // Already answered before the switch; listed so that every enumerator has a case.
    case Kind::Any:
      return true;
  }
  return false;
}

bool reaches_window(const std::string& window_label, const EventTarget& listener) {
  using Kind = EventTarget::Kind;
  // Unlike reaches with a Window target, this admits WebviewWindow and refuses AnyLabel.
  return listener.kind == Kind::Any ||
         ((listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
          listener.label == window_label);
}

bool is_valid_event_name(std::string_view name) { return is_alphanumeric_or(name, "-/:_"); }

}  // namespace orlith
