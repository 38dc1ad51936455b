#pragma once
// One JSON object per line on standard output, flushed after each, from any thread.
#include <cstdio>
#include <mutex>

#include "base/json.hpp"

namespace orlith::host {

class HostOutput {
 public:
  explicit HostOutput(std::FILE* stream) : m_stream(stream) {}
  void write(const Json& line);
  void error(std::size_t line_number, const std::string& message);

 private:
  std::mutex m_mutex;
  std::FILE* m_stream;
};

}  // namespace orlith::host
