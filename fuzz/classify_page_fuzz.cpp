// Whether a page is one of the shell's own decides which commands it may call, and the page's
// URL is the page's to choose. The input is the application URL, a newline, and the page URL
// (relative URLs resolved against the application URL). Beyond not crashing: a page with the
// application's scheme, host and port is local, the application's own page included; no page
// is local unless it has the scheme, host and port of the application or of the shell's own
// pages; a page of another scheme than http and https is remote unless it shares the scheme of
// one of those; the path, query and fragment do not matter; and a remote page carries its URL
// unchanged. The product registers no application schemes; both ways of reaching the shell's
// own scheme are checked.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "window/classify_page.hpp"
#include "fuzz_support.hpp"

namespace {

using orlith::Url;
using orlith::fuzz::check;

bool same_place(const Url& page, const Url& other) {
  return page.scheme() == other.scheme() && page.has_host() == other.has_host() && page.host() == other.host() &&
         page.port() == other.port();
}

bool local(const Url& page, const orlith::PageClassifier& classifier) {
  const orlith::PageOrigin origin = orlith::classify_page(page, classifier);
  if (const auto* remote = std::get_if<orlith::RemotePage>(&origin)) {
    check(remote->url.href() == page.href());
    return false;
  }
  return true;
}

void check_page(const Url& page, const orlith::PageClassifier& classifier) {
  const Url& app = classifier.application_url;
  const bool is_local = local(page, classifier);
  const bool web = page.scheme() == "http" || page.scheme() == "https";
  const auto own = Url::parse(classifier.traits.scheme_base_url("shell", page.scheme() == "https"));
  check(own.has_value());
  const bool app_place = same_place(page, app);
  const bool own_place = same_place(page, *own);
  const bool own_scheme = page.scheme() == own->scheme();

  if (app_place && !app.has_opaque_path()) check(is_local);
  if (is_local) check(app_place || own_place);
  if (!web && page.scheme() != app.scheme() && !own_scheme) check(!is_local);

  // The same place with another path, query and fragment.
  if (!page.has_opaque_path()) {
    if (const auto elsewhere = Url::parse("/elsewhere/../x?q#f", &page); elsewhere && same_place(*elsewhere, page))
      check(local(*elsewhere, classifier) == is_local);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = orlith::fuzz::as_text(data, size);
  const auto newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  const auto app = Url::parse(input.substr(0, newline));
  if (!app) return 0;
  const auto page = Url::parse(input.substr(newline + 1), &*app);
  if (!page) return 0;

  for (const bool subdomain : {true, false}) {
    orlith::PageClassifier classifier{*app, {}, orlith::PlatformTraits{}};
    classifier.traits.scheme_as_localhost_subdomain = subdomain;
    check_page(*page, classifier);
    check_page(*app, classifier);
  }
  return 0;
}
