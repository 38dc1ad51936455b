#pragma once
// Decides whether a page is one of the shell's own (local) pages or a remote one.
#include <span>
#include <string>

#include "acl/page_origin.hpp"
#include "base/url.hpp"
#include "platform/platform.hpp"

namespace orlith {

struct PageClassifier {
  Url application_url;
  // URL schemes registered with the application as a whole (none in this product).
  std::vector<std::string> app_schemes;
  PlatformTraits traits;
};

PageOrigin classify_page(const Url& page, const PageClassifier& classifier);

}  // namespace orlith
