/*
 * Matches the kind of grant against the kind of page, running the URL pattern only when both are
 * remote.
 */
#include "acl/grant_context.hpp"

namespace orlith {

bool covers(const GrantContext& context, const PageOrigin& origin) {
  const auto* remote_page = std::get_if<RemotePage>(&origin);
  if (const auto* remote = std::get_if<RemoteGrant>(&context)) {
    return remote_page && remote->pattern->test(remote_page->url).value_or(false);
  }
  return remote_page == nullptr;
}

}  // namespace orlith
