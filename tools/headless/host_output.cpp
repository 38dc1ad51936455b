#include "host_output.hpp"

#include "base/json_writer.hpp"

namespace orlith::host {

void HostOutput::write(const Json& line) {
  // Texts from pages may hold invalid UTF-8; they are shown with U+FFFD rather than lost. The
  // shell's writer gives the library's text in one pass, several times faster on long strings.
  std::string text = write_json(line, JsonTextForm::Compact);
  text += '\n';
  std::lock_guard lock(m_mutex);
  std::fwrite(text.data(), 1, text.size(), m_stream);
  std::fflush(m_stream);
}

void HostOutput::error(std::size_t line_number, const std::string& message) {
  write(Json{{"op", "error"}, {"line", line_number}, {"message", message}});
}

}  // namespace orlith::host
