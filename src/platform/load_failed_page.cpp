#include "platform/load_failed_page.hpp"

#include <algorithm>

#include "platform/html_text.hpp"

namespace orlith {
namespace {

std::string_view explanation(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Unreachable:
      return "Orlith could not connect to the server. Check the network connection; the page is "
             "loaded again by itself once the server can be reached.";
    case LoadFailure::UnknownHost:
      return "The server's name could not be found. Check the network connection; the page is "
             "loaded again by itself once the server can be reached.";
    case LoadFailure::Certificate:
      return "The server did not prove that it is the site it claims to be, so Orlith did not "
             "connect. This can be an attack on the connection; there is no way past it here.";
    case LoadFailure::Other: return "The page could not be loaded.";
  }
  return {};
}

}  // namespace

std::string_view load_failed_heading(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Unreachable: return "The site cannot be reached";
    case LoadFailure::UnknownHost: return "The site's address was not found";
    case LoadFailure::Certificate: return "The connection is not secure";
    case LoadFailure::Other: return "The page could not be loaded";
  }
  return {};
}

bool retried_by_itself(LoadFailure failure) {
  return failure == LoadFailure::Unreachable || failure == LoadFailure::UnknownHost;
}

std::chrono::seconds retry_pause(unsigned attempt) {
  constexpr std::chrono::seconds kFirst{2};
  constexpr std::chrono::seconds kLongest{60};
  if (attempt >= 5) return kLongest;
  return std::min(kFirst * (1 << attempt), kLongest);
}

std::string load_failed_page(LoadFailure failure, std::string_view url, std::string_view detail) {
  std::string page = shell_page_head(load_failed_heading(failure));
  page += "<h1>" + html_escape(load_failed_heading(failure)) + "</h1>";
  page += "<p>" + html_escape(explanation(failure)) + "</p>";
  page += "<p class=\"detail\">" + html_escape(url) + "</p>";
  if (!detail.empty()) page += "<p class=\"detail\">" + html_escape(detail) + "</p>";
  // Retry is a plain link to the address: it works with the page's scripts off.
  if (is_web_address(url)) page += "<p><a class=\"button\" href=\"" + html_escape(url) + "\">Retry</a></p>";
  page += "</main></body></html>";
  return page;
}

}  // namespace orlith
