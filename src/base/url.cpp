#include "base/url.hpp"

#include <string>

namespace orlith {

void Url::update_href() {
  m_href = m_scheme + ":";
  if (m_has_host) {
    m_href += "//";
    if (!m_username.empty() || !m_password.empty()) {
      m_href += m_username;
      if (!m_password.empty()) m_href.append(":").append(m_password);
      m_href += "@";
    }
    m_href += m_host;
    if (m_port) m_href.append(":").append(std::to_string(*m_port));
  } else if (!m_opaque_path && m_path.starts_with("//")) {
    // Without this "/." a path whose first segment is empty would read back as an authority.
    m_href += "/.";
  }
  m_href += m_path;
  if (m_query) m_href.append("?").append(*m_query);
  if (m_fragment) m_href.append("#").append(*m_fragment);
}

bool Url::is_special() const { return default_port(m_scheme) || m_scheme == "file"; }

std::optional<std::uint16_t> Url::default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string Url::origin() const {
  if (m_scheme == "blob") {
    // A blob URL belongs to the web origin that created it, named in its path; only http(s)
    // creators count, so this looks one level deep and no further.
    Result<Url> inner = parse(m_path);
    if (inner && (inner->m_scheme == "http" || inner->m_scheme == "https")) return inner->origin();
    return "null";
  }
  if (!is_special() || m_scheme == "file") return "null";
  std::string out = m_scheme + "://" + m_host;
  if (m_port) out.append(":").append(std::to_string(*m_port));
  return out;
}

}  // namespace orlith
