// Event names and event targets come from pages. The raw input is an event name, and when it is
// page JSON, also an event target. Beyond not crashing: a name of ASCII only passes exactly
// when it holds letters, digits and "-/:_"; a name that passes is valid UTF-8 with nothing else
// of ASCII in it, and two names that pass still pass joined; a target that reads writes out as
// JSON that reads back to the same target, and reaches itself and the listeners for any target.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/event_target.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::EventTarget;
using orlith::fuzz::check;

constexpr std::string_view kExtra = "-/:_";

bool ascii_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kExtra.find(c) != std::string_view::npos;
}

void check_name(std::string_view name) {
  const bool valid = orlith::is_valid_event_name(name);
  bool ascii = true;
  bool ascii_chars_allowed = true;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    else if (!ascii_name_char(c)) ascii_chars_allowed = false;
  }
  if (ascii) check(valid == ascii_chars_allowed);
  if (!valid) return;
  check(ascii_chars_allowed && orlith::fuzz::valid_utf8(name));
  const std::string doubled = std::string(name) + "a-/:_0" + std::string(name);
  check(orlith::is_valid_event_name(doubled));
}

void check_target(const orlith::Json& value) {
  const auto target = EventTarget::from_json(value);
  if (!target) {
    orlith::fuzz::check_reason(target.error());
    return;
  }
  const orlith::Json written = target->to_json();
  const auto again = EventTarget::from_json(written);
  check(again && *again == *target);
  check(written.at("kind") == value.at("kind"));
  const bool labelled = written.contains("label");
  if (labelled) check(value.at("label") == target->label);
  else check(target->label.empty());
  check(orlith::reaches(*target, *target));
  check(orlith::reaches(*target, EventTarget::any()) && orlith::reaches(EventTarget::any(), *target));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orlith::fuzz::as_text(data, size);
  check_name(text);
  if (const auto value = orlith::fuzz::page_json(text)) {
    check_target(*value);
    if (value->is_string()) check_name(value->get_ref<const std::string&>());
  }
  return 0;
}
