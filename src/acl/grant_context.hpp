#pragma once
// Which pages a grant covers: the shell's own (local) pages, or remote pages whose URL a
// URL pattern accepts.
#include <memory>
#include <variant>

#include "acl/page_origin.hpp"
#include "base/url_pattern.hpp"

namespace orlith {

struct LocalGrant {
  friend bool operator==(const LocalGrant&, const LocalGrant&) = default;
};

struct RemoteGrant {
  // Compiled once per grant and shared by every entry and every copy handed to a handler.
  std::shared_ptr<const UrlPattern> pattern;

  const std::string& source() const { return pattern->source(); }
  friend bool operator==(const RemoteGrant& a, const RemoteGrant& b) {
    return a.source() == b.source();
  }
};

using GrantContext = std::variant<LocalGrant, RemoteGrant>;

// A local grant covers local pages only; a remote grant covers remote pages whose URL its
// pattern accepts. A pattern test that fails counts as no match.
bool covers(const GrantContext& context, const PageOrigin& origin);

}  // namespace orlith
