/*
 * Keeps origins in a short list searched from the front. The remember call adds an entry without
 * looking for an equal one, so find has to come first and remember follows a miss.
 */
#include "window/document_origins.hpp"

#include <algorithm>

namespace orlith {

std::shared_ptr<const PageOrigin> DocumentOrigins::find(std::string_view webview, std::uint64_t document,
                                                        std::string_view url) const {
  for (const Entry& entry : m_entries)
    if (entry.document == document && entry.url == url && entry.webview == webview) return entry.origin;
  return nullptr;
}

std::shared_ptr<const PageOrigin> DocumentOrigins::remember(std::string_view webview, std::uint64_t document,
                                                            std::string url, PageOrigin origin) {
  // Runs before the size check, so another web view's entry is evicted only if the list is still
  // full.
  std::erase_if(m_entries, [&](const Entry& entry) {
    return entry.webview == webview && entry.document != document;
  });
  if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
  auto shared = std::make_shared<const PageOrigin>(std::move(origin));
  m_entries.push_back(Entry{std::string(webview), document, std::move(url), shared});
  return shared;
}

}  // namespace orlith
