// The pages the shell shows itself in a web view: a load that failed and a page that stopped.
// What a page or a server gave (the address, the engine's words) is shown as text, never run
// as markup.
#include <gtest/gtest.h>

#include <string>

#include "platform/html_text.hpp"
#include "platform/load_failed_page.hpp"
#include "platform/renderer_restarts.hpp"

namespace orlith {
namespace {

// Checks the functions that build the shell's own HTML pages and those that decide when a failed
// load is tried again. Escaping is tested by itself first, because later tests use html_escape to
// form the text they expect. The page tests search the finished HTML for fragments, which fixes
// headings, escaped values and links but leaves the layout free to change.
TEST(ShellPages, TextIsEscapedForContentAndAttributes) {
  EXPECT_EQ(html_escape(R"(<a href="x" onclick='y'>&amp;</a>)"),
            "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  EXPECT_EQ(html_escape("plain text, é"), "plain text, é");
}

// Both http and https are accepted, with or without a port; the empty string and text without a
// scheme are refused like the other schemes.
TEST(ShellPages, OnlyWebAddressesAreOfferedAgain) {
  for (const char* url : {"https://app.orlith.cloud/orders", "http://127.0.0.1:8080/"})
    EXPECT_TRUE(is_web_address(url)) << url;
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "about:blank", "data:text/html,x", "", "not a url"})
    EXPECT_FALSE(is_web_address(url)) << url;
}

TEST(ShellPages, TheFailedLoadPageSaysWhatFailedAndOffersRetry) {
  // The quote and bracket in this address would close the href attribute and open a script element
  // if they were inserted unescaped.
  const std::string url = "https://app.orlith.cloud/login?next=\"><script>alert(1)</script>";
  const std::string page = load_failed_page(LoadFailure::Unreachable, url, "Connection <refused>");
  EXPECT_NE(page.find("<h1>The site cannot be reached</h1>"), std::string::npos);
  EXPECT_NE(page.find("Connection &lt;refused&gt;"), std::string::npos);
  // This also requires that the page has no bare script tag of its own.
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"" + html_escape(url) + "\">Retry</a>"), std::string::npos) << page;
}

TEST(ShellPages, EachFailureHasItsOwnHeadingAndRetryRule) {
  struct Case {
    LoadFailure failure;
    std::string heading;
    bool by_itself;
  };
  const Case cases[] = {
      {LoadFailure::Unreachable, "The site cannot be reached", true},
      {LoadFailure::UnknownHost, "The site's address was not found", true},
      {LoadFailure::Certificate, "The connection is not secure", false},
      {LoadFailure::Other, "The page could not be loaded", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load_failed_heading(c.failure), c.heading);
    EXPECT_EQ(retried_by_itself(c.failure), c.by_itself) << c.heading;
    // The heading is looked for in its escaped form, since the apostrophe in "The site's address
    // was not found" appears in the page as &#39;.
    EXPECT_NE(load_failed_page(c.failure, "https://x.test/", "").find(html_escape(c.heading)), std::string::npos);
  }
}

TEST(ShellPages, RetriesByThemselvesWaitLongerEachTimeUpToAMinute) {
  using std::chrono::seconds;
  // Attempts count from 0 and the pause doubles from 2 seconds: attempt 4 waits 32, and attempt 5
  // would wait 64 but is held at 60.
  const seconds expected[] = {seconds(2), seconds(4), seconds(8), seconds(16), seconds(32), seconds(60), seconds(60)};
  for (unsigned attempt = 0; attempt < std::size(expected); ++attempt)
    EXPECT_EQ(retry_pause(attempt), expected[attempt]) << attempt;
  // Doubling this often would overflow an integer, so the limit has to hold without computing the
  // full power.
  EXPECT_EQ(retry_pause(1000), seconds(60));
}

TEST(ShellPages, TheStoppedPageOffersReloadOnlyForAWebAddress) {
  const std::string page = renderer_stopped_page("https://app.orlith.cloud/orders?a=1&b=2");
  EXPECT_NE(page.find("This page stopped working"), std::string::npos);
  EXPECT_NE(page.find("href=\"https://app.orlith.cloud/orders?a=1&amp;b=2\">Reload</a>"), std::string::npos) << page;
  const std::string scripted = renderer_stopped_page("javascript:alert(1)");
  EXPECT_EQ(scripted.find("Reload</a>"), std::string::npos);
  // A refused address is left out of the page altogether, not just out of the link.
  EXPECT_EQ(scripted.find("javascript:"), std::string::npos);
}

}  // namespace
}  // namespace orlith
