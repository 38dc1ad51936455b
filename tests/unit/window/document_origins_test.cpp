// A calling page's origin is kept for its document only, under the exact URL text it gave.
#include "window/document_origins.hpp"

#include <gtest/gtest.h>

namespace orlith {
namespace {

// The text must be a valid URL, because value() is taken without a check.
PageOrigin remote(const char* url) { return RemotePage{Url::parse(url).value()}; }

// Turns the three possible outcomes, nothing found, a local page or a remote page, into text, so a
// table can compare them and a failure prints readably.
std::string url_of(const std::shared_ptr<const PageOrigin>& origin) {
  if (!origin) return "(none)";
  if (is_local(*origin)) return "(local)";
  return std::get<RemotePage>(*origin).url.href();
}

TEST(DocumentOrigins, AnOriginIsFoundOnlyForItsDocumentAndItsExactUrlText) {
  DocumentOrigins origins;
  origins.remember("main", 1, "https://example.com/a", remote("https://example.com/a"));
  origins.remember("main", 1, "https://app.orlith.cloud", LocalPage{});
  // The same document number and URL text as the first entry but another origin, so mixing up the
  // web views would return the wrong page, not just a missing one.
  origins.remember("other", 1, "https://example.com/a", remote("https://example.com/b"));

  struct Lookup {
    const char* webview;
    std::uint64_t document;
    const char* url;
    const char* expected;
  };
  const Lookup lookups[] = {
      {"main", 1, "https://example.com/a", "https://example.com/a"},
      {"main", 1, "https://app.orlith.cloud", "(local)"},
      {"other", 1, "https://example.com/a", "https://example.com/b"},
      {"main", 1, "https://example.com/a/", "(none)"},  // the same page, other text: read anew
      {"main", 1, "https://EXAMPLE.com/a", "(none)"},
      {"main", 2, "https://example.com/a", "(none)"},
      {"third", 1, "https://example.com/a", "(none)"},
  };
  for (const auto& lookup : lookups)
    EXPECT_EQ(url_of(origins.find(lookup.webview, lookup.document, lookup.url)), lookup.expected)
        << lookup.webview << " " << lookup.document << " " << lookup.url;
}

TEST(DocumentOrigins, ANewDocumentDropsWhatTheWebViewsEarlierOnesLeft) {
  DocumentOrigins origins;
  origins.remember("main", 1, "https://example.com/", remote("https://example.com/"));
  origins.remember("other", 1, "https://example.com/", remote("https://example.com/"));
  // Remembering under document 2 drops what "main" kept for document 1, while "other" keeps its
  // entry. The returned pointer is the stored one, as the comparison with find below shows.
  const auto held = origins.remember("main", 2, "https://example.org/", remote("https://example.org/"));
  EXPECT_EQ(origins.find("main", 1, "https://example.com/"), nullptr);
  EXPECT_NE(origins.find("other", 1, "https://example.com/"), nullptr);
  EXPECT_EQ(origins.find("main", 2, "https://example.org/"), held);
  // A caller that holds an origin keeps it whatever the store drops afterwards.
  origins.remember("main", 3, "https://example.net/", remote("https://example.net/"));
  EXPECT_EQ(origins.find("main", 2, "https://example.org/"), nullptr);
  // The pointer shares ownership, so the origin outlives its removal from the store.
  EXPECT_EQ(url_of(held), "https://example.org/");
}

TEST(DocumentOrigins, TheStoreIsBoundedAndLetsTheOldestGoFirst) {
  DocumentOrigins origins;
  const auto url = [](std::size_t i) { return "https://example.com/" + std::to_string(i); };
  // The limit is inclusive, which stores one entry more than fits. All belong to one document, so
  // the limit, not a change of document, removes the first.
  for (std::size_t i = 0; i <= DocumentOrigins::kMaxEntries; ++i)
    origins.remember("main", 1, url(i), remote(url(i).c_str()));
  EXPECT_EQ(origins.find("main", 1, url(0)), nullptr);
  // Just one entry had to go: the second oldest is still there.
  EXPECT_EQ(url_of(origins.find("main", 1, url(1))), url(1));
  EXPECT_EQ(url_of(origins.find("main", 1, url(DocumentOrigins::kMaxEntries))), url(DocumentOrigins::kMaxEntries));
}

}  // namespace
}  // namespace orlith
