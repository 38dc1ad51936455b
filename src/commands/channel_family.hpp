#pragma once
// The pseudo-family behind plugin:__SHELL_CHANNEL__|fetch: a page pulls a stored answer or
// channel message by its data id. Its one key passes the access check unconditionally.
#include "bridge/channel_data_queue.hpp"
#include "commands/builtin_families.hpp"

namespace orlith {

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
