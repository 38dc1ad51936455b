#pragma once
// The access decision taken for every command a page sends, before any handler runs.
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "acl/page_origin.hpp"
#include "acl/permission_catalogue.hpp"
#include "acl/resolved_table.hpp"

namespace orlith {

class AccessAuthority {
 public:
  AccessAuthority(PermissionCatalogue catalogue, ResolvedTable table)
      : m_catalogue(std::move(catalogue)), m_table(std::move(table)) {}

  AccessAuthority(const AccessAuthority&) = delete;
  AccessAuthority& operator=(const AccessAuthority&) = delete;

  // The grants that let `key` through for a page of `origin` in the web view `webview_label`
  // of the window `window_label`; none when no grant does, or when a covering grant denies the
  // key. Keys compare byte for byte. The result holds copies of the matching entries in
  // their stored order and is never empty.
  std::optional<std::vector<ResolvedEntry>> decide_access(std::string_view key,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          const PageOrigin& origin) const;

  // Whether keys without the "plugin:" prefix are checked too.
  bool check_app_commands() const { return m_table.check_app_commands; }

  const PermissionCatalogue& catalogue() const { return m_catalogue; }
  const ResolvedTable& table() const { return m_table; }

 private:
  // Taken first by every decision; the caller's web-view lock, when it has one, is taken
  // inside it and both are released before any handler runs.
  mutable std::mutex m_mutex;
  PermissionCatalogue m_catalogue;  // held for the life of the process, not consulted
  ResolvedTable m_table;
};

}  // namespace orlith
