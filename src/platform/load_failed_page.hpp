#pragma once
// The page shown in place of a page the web view could not load: what failed in plain words,
// the address, and a Retry button. A failure of the network is tried again by itself when the
// system says the network is back, and otherwise after a growing pause; a certificate the
// engine refused is never tried again by itself and offers no way past it.
#include <string>
#include <string_view>

namespace orlith {

enum class LoadFailure {
  Unreachable,   // no connection could be made, or it broke off
  UnknownHost,   // the host name did not resolve
  Certificate,   // the site's certificate was not accepted
  Other,         // any other failure the engine reports for the page
};

// The page for a load of `url` that failed with `failure`; `detail` is the engine's own words,
// shown below the explanation. `url` and `detail` are written as text, never as markup.
std::string load_failed_page(LoadFailure failure, std::string_view url, std::string_view detail);

// The heading of the page for `failure`, one place for each text.
std::string_view load_failed_heading(LoadFailure failure);

}  // namespace orlith
