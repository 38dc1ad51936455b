/*
 * Reads a data id from the call's headers, takes the answer stored under it for the calling
 * document and passes that to the resolver, or rejects the call.
 */
#include "commands/channel_family.hpp"

#include <charconv>

namespace orlith {

std::optional<std::uint32_t> read_data_id(const HeaderList& headers) {
  auto header = find_header(headers, "Shell-Channel-Id");
  if (!header) return std::nullopt;
  std::string_view text = *header;
  for (char c : text)
    if (c < 0x20 || c > 0x7E) return std::nullopt;
  // from_chars takes no plus sign, so one is dropped here: "+7" reads as 7, while "++7" still
  // fails below.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::uint32_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // The end check refuses trailing text such as "12a"; 4294967296 does not fit 32 bits and is
  // refused through ec.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return id;
}

void ChannelFamily::handle(Invocation call, Resolver resolver) {
  const auto id = read_data_id(call.headers);
  if (!id) return resolver.reject(Json("missing channel id header"));
  // Only the document the data was parked for gets it.
  auto data = m_queue.take(PageRef{call.webview_label, call.document}, *id);
  if (!data) return resolver.reject(Json("data not found"));
  std::visit([&resolver](auto& stored) { resolver.answer(std::move(stored)); }, *data);
}

}  // namespace orlith

namespace orlith {
std::unique_ptr<CommandFamily> make_channel_family(ShellServices& services) {
  return std::make_unique<ChannelFamily>(services.channel_data);
}
}  // namespace orlith
