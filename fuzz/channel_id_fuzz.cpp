// Two page inputs name a channel by number: a channel argument ("__CHANNEL__:" + callback id)
// and the Shell-Channel-Id header of a channel-data fetch. The raw input is the text after the
// prefix and the header's value; when it is page JSON, the value is also read as a channel
// argument whole. Beyond not crashing: each reader accepts exactly a decimal 32-bit number (the
// header also with a leading '+'), both agree on every text without a sign, ids written back
// read back the same, and the header is found whatever the case of its name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/channel.hpp"
#include "commands/channel_family.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::Json;
using orlith::fuzz::check;

constexpr std::string_view kPrefix = "__CHANNEL__:";

// The number `text` writes in decimal digits only, when it fits 32 bits.
std::optional<std::uint32_t> decimal_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> reference(std::string_view text) {
  const auto id = orlith::Channel::parse_reference(Json(std::string(text)));
  if (!id) {
    orlith::fuzz::check_reason(id.error());
    return std::nullopt;
  }
  return *id;
}

std::optional<std::uint32_t> header(std::string_view value, const char* name = "Shell-Channel-Id") {
  return orlith::read_data_id({{"Shell-Callback", "1"}, {name, std::string(value)}});
}

void check_texts(std::string_view text) {
  const auto unsigned_number = decimal_u32(text);
  const auto signed_number = text.starts_with('+') ? decimal_u32(text.substr(1)) : std::nullopt;
  const auto from_header = header(text);
  check(from_header == (unsigned_number ? unsigned_number : signed_number));
  check(header(text, "sHELL-cHANNEL-iD") == from_header);
  check(header("+" + std::string(text)) == unsigned_number);

  // Page JSON strings are valid UTF-8; a channel argument cannot hold anything else.
  if (orlith::fuzz::valid_utf8(text)) {
    check(reference(std::string(kPrefix) + std::string(text)) == unsigned_number);
    check(!reference(std::string(text)) || text.starts_with(kPrefix));
  }
  if (unsigned_number) {
    const std::string written = std::to_string(*unsigned_number);
    check(reference(std::string(kPrefix) + written) == unsigned_number && header(written) == unsigned_number);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = orlith::fuzz::as_text(data, size);
  check_texts(text);
  check(orlith::read_data_id({{"Shell-Channel", std::string(text)}}) == std::nullopt);
  if (const auto value = orlith::fuzz::page_json(text)) {
    const auto id = orlith::Channel::parse_reference(*value);
    if (!id) {
      orlith::fuzz::check_reason(id.error());
    } else {
      const std::string& whole = value->get_ref<const std::string&>();
      check(whole.starts_with(kPrefix) && decimal_u32(std::string_view(whole).substr(kPrefix.size())) == *id);
    }
  }
  return 0;
}
