#pragma once
// The origin text the shell's own scheme answers with, worked out once from a web view's first
// URL.
#include <string>

#include "base/url.hpp"

namespace orlith {

std::string window_origin(const Url& first_url, bool use_https_scheme);

}  // namespace orlith
