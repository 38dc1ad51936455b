#include "window/classify_page.hpp"

#include <algorithm>

namespace orlith {
namespace {

// Whether `page` can be written relative to `base`: the base has a host-based path and both
// share scheme, host and port (a default port counts as none, which the parser already does).
bool relative_to(const Url& page, const Url& base) {
  if (base.has_opaque_path()) return false;
  return page.scheme() == base.scheme() && page.has_host() == base.has_host() &&
         page.host() == base.host() && page.port() == base.port();
}

}  // namespace

PageOrigin classify_page(const Url& page, const PageClassifier& classifier) {
  const bool secure = page.scheme() == "https";
  auto own = Url::parse(classifier.traits.scheme_base_url("shell", secure));
  // The shell serves its own pages on the scheme's default port only; any *.localhost port
  // belongs to whatever local program listens there.
  if (own && page.scheme() == own->scheme() && page.has_host() && page.host() == own->host() &&
      page.port() == own->port())
    return LocalPage{};

  if (relative_to(page, classifier.application_url)) return LocalPage{};

  if (own && page.scheme() == own->scheme()) {
    const std::string& host = page.host();
    const auto dot = host.find('.');
    if (dot != std::string::npos) {
      const std::string first = host.substr(0, dot);
      const auto& schemes = classifier.app_schemes;
      if (std::find(schemes.begin(), schemes.end(), first) != schemes.end()) return LocalPage{};
    }
  }
  return RemotePage{page};
}

}  // namespace orlith
