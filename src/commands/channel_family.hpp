#pragma once
// The pseudo-family behind plugin:__SHELL_CHANNEL__|fetch: a page pulls a stored answer or
// channel message by its data id. Its one key passes the access check unconditionally.
#include <cstdint>
#include <optional>

#include "bridge/channel_data_queue.hpp"
#include "commands/builtin_families.hpp"

namespace orlith {

// The data id a fetch names in its Shell-Channel-Id header: decimal digits, an optional leading
// '+'; none when the header is missing or holds anything else.
std::optional<std::uint32_t> read_data_id(const HeaderList& headers);

class ChannelFamily final : public CommandFamily {
 public:
  explicit ChannelFamily(ChannelDataQueue& queue) : m_queue(queue) {}

  std::string_view name() const override { return "__SHELL_CHANNEL__"; }
  bool has_command(std::string_view command) const override { return command == "fetch"; }
  void handle(Invocation call, Resolver resolver) override;

 private:
  ChannelDataQueue& m_queue;
};

}  // namespace orlith
