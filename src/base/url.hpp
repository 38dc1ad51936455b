#pragma once
// URL parsing after the WHATWG URL Standard, limited to what the shell needs: special and
// non-special schemes, hosts (domains, IPv4, IPv6, opaque hosts; ASCII only, no IDNA),
// ports with default elision, paths, query, fragment, relative resolution against a base.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

class Url {
 public:
  // Parses `input`, resolved against `base` when given. Fails with a short reason.
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  // The serialisation ("href").
  const std::string& href() const { return m_href; }
  // Scheme without the trailing ':' ("https").
  const std::string& scheme() const { return m_scheme; }
  const std::string& username() const { return m_username; }
  const std::string& password() const { return m_password; }
  // Serialised host ("example.com", "[::1]", "10.0.0.1"); empty when the URL has no host
  // or an empty host. `has_host` tells the two apart.
  const std::string& host() const { return m_host; }
  bool has_host() const { return m_has_host; }
  // The port when it is not the scheme's default.
  std::optional<std::uint16_t> port() const { return m_port; }
  // Path as serialised ("/a/b" or an opaque path such as "text/plain,x").
  const std::string& path() const { return m_path; }
  bool has_opaque_path() const { return m_opaque_path; }
  // Query without '?'; nullopt when absent (distinct from empty).
  const std::optional<std::string>& query() const { return m_query; }
  // Fragment without '#'; nullopt when absent.
  const std::optional<std::string>& fragment() const { return m_fragment; }

  bool is_special() const;
  // ASCII serialisation of the origin, "null" for opaque origins.
  std::string origin() const;

  static std::optional<std::uint16_t> default_port(std::string_view scheme);

  friend bool operator==(const Url& a, const Url& b) { return a.m_href == b.m_href; }

 private:
  friend class UrlParser;
  // The href is built once per parse: comparisons and logs read it far more often.
  void update_href();

  std::string m_href;
  std::string m_scheme;
  std::string m_username;
  std::string m_password;
  std::string m_host;
  bool m_has_host = false;
  std::optional<std::uint16_t> m_port;
  std::string m_path;
  bool m_opaque_path = false;
  std::optional<std::string> m_query;
  std::optional<std::string> m_fragment;
};

}  // namespace orlith
