#pragma once
// Answers and channel messages too large for script text wait here until the page fetches
// them with the channel-data fetch command. Each entry is taken once.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "bridge/invoke.hpp"

namespace orlith {

// A stored body: JSON text, or raw bytes.
using ChannelData = std::variant<JsonSuccess, RawSuccess>;

class ChannelDataQueue {
 public:
  // Stores `data` under the next id of the process-wide counter (from 0, wrapping).
  std::uint32_t store(ChannelData data);
  // Removes and returns the entry; none when the id is not (or no longer) stored.
  std::optional<ChannelData> take(std::uint32_t id);

 private:
  std::atomic<std::uint32_t> m_next_id{0};
  std::mutex m_mutex;
  std::map<std::uint32_t, ChannelData> m_entries;
};

}  // namespace orlith
