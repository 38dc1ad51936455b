#include "host_output.hpp"

namespace orlith::host {

void HostOutput::write(const Json& line) {
  // Texts from pages may hold invalid UTF-8; they are shown with U+FFFD rather than lost.
  std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '\n';
  std::lock_guard lock(m_mutex);
  std::fwrite(text.data(), 1, text.size(), m_stream);
  std::fflush(m_stream);
}

void HostOutput::error(std::size_t line_number, const std::string& message) {
  write(Json{{"op", "error"}, {"line", line_number}, {"message", message}});
}

}  // namespace orlith::host
