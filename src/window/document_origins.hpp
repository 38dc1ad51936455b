#pragma once
// The origin of a calling page, worked out once per document rather than once per call: reading
// the page's URL and classifying it cost more than the rest of a small call's native work. An
// entry is keyed by the exact URL text a call gave, so what it holds is what classifying that
// text gives; a web view's entries go once a later document of it calls.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "acl/page_origin.hpp"

namespace orlith {

class DocumentOrigins {
 public:
  // At most this many entries are kept; the oldest goes first (a window's closed web view
  // leaves its entries behind until then).
  static constexpr std::size_t kMaxEntries = 32;

  // The origin remembered for `url` in that document of that web view, if any.
  std::shared_ptr<const PageOrigin> find(std::string_view webview, std::uint64_t document,
                                         std::string_view url) const;
  // Remembers `origin` for `url` in that document, dropping what the web view's earlier
  // documents left.
  std::shared_ptr<const PageOrigin> remember(std::string_view webview, std::uint64_t document,
                                             std::string url, PageOrigin origin);

 private:
  struct Entry {
    std::string webview;
    std::uint64_t document = 0;
    std::string url;
    std::shared_ptr<const PageOrigin> origin;
  };
  std::vector<Entry> m_entries;  // oldest first
};

}  // namespace orlith
