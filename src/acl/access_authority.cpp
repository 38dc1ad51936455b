#include "acl/access_authority.hpp"

#include <algorithm>

namespace orlith {
namespace {

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const GlobPattern& pattern) { return pattern.matches(label); });
}

}  // namespace

std::optional<std::vector<ResolvedEntry>> AccessAuthority::decide_access(
    std::string_view key, std::string_view window_label, std::string_view webview_label,
    const PageOrigin& origin) const {
  // The message handler reads the calling web view's window label under that web view's own
  // lock, which it takes after this one and releases before it; the labels arrive here read.
  const std::lock_guard lock(m_mutex);

  // A denial binds every page its grant covers, whatever the window.
  if (const auto denied = m_table.deny_table.find(key); denied != m_table.deny_table.end()) {
    for (const auto& entry : denied->second) {
      if (covers(entry.grant_context, origin)) return std::nullopt;
    }
  }
  const auto allowed = m_table.allow_table.find(key);
  if (allowed == m_table.allow_table.end()) return std::nullopt;

  std::optional<std::vector<ResolvedEntry>> result;
  for (const auto& entry : allowed->second) {
    if (!covers(entry.grant_context, origin)) continue;
    if (!any_matches(entry.webview_patterns, webview_label) &&
        !any_matches(entry.window_patterns, window_label)) {
      continue;
    }
    if (!result) {
      result.emplace();
      result->reserve(allowed->second.size());
    }
    result->push_back(entry);
  }
  return result;
}

}  // namespace orlith
