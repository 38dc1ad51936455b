#pragma once
// The page shown in place of a page the web view could not load: what failed in plain words,
// the address, and a Retry button that loads the address again. A certificate the engine
// refused offers no way past it.
#include <chrono>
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

// Whether the web view tries the address again by itself, after a pause and when the system
// reports the network back: for a failure of the network, never for a refused certificate.
bool retried_by_itself(LoadFailure failure);

// The pause before the `attempt`th retry by itself (from 0): 2 seconds, doubled each time up to
// a minute.
std::chrono::seconds retry_pause(unsigned attempt);

}  // namespace orlith
