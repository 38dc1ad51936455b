#include "platform/load_failed_page.hpp"

#include "platform/html_text.hpp"

namespace orlith {
namespace {

std::string_view explanation(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Unreachable:
      return "Orlith could not connect to the server. Check the network connection; the page is "
             "loaded again by itself once the connection is back.";
    case LoadFailure::UnknownHost:
      return "The server's name could not be found. Check the network connection; the page is "
             "loaded again by itself once the connection is back.";
    case LoadFailure::Certificate:
      return "The server did not prove that it is the site it claims to be, so Orlith did not "
             "connect. This can be an attack on the connection; there is no way past it here.";
    case LoadFailure::Other: return "The page could not be loaded.";
  }
  return {};
}

// Retry reloads the failed address (the page stands in for it). A network failure reloads
// when the system reports the network back and after pauses of 2, 4, 8 ... up to 60 seconds.
constexpr std::string_view kRetryScript =
    "<script>(() => {"
    "const retry = () => location.reload();"
    "document.getElementById('retry').addEventListener('click', retry);"
    "if (document.body.dataset.auto !== 'yes') return;"
    "addEventListener('online', retry);"
    "const key = 'shell-retry-pause';"
    "let pause = Number(sessionStorage.getItem(key)) || 2;"
    "try { sessionStorage.setItem(key, String(Math.min(pause * 2, 60))); } catch (e) {}"
    "setTimeout(retry, pause * 1000);"
    "})();</script>";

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

std::string load_failed_page(LoadFailure failure, std::string_view url, std::string_view detail) {
  const bool automatic = failure == LoadFailure::Unreachable || failure == LoadFailure::UnknownHost;
  std::string page = shell_page_head(load_failed_heading(failure));
  // The body's marker tells the script whether to retry by itself.
  const std::string_view open_main = "<body>";
  page.replace(page.find(open_main), open_main.size(),
               automatic ? "<body data-auto=\"yes\">" : "<body data-auto=\"no\">");
  page += "<h1>" + html_escape(load_failed_heading(failure)) + "</h1>";
  page += "<p>" + html_escape(explanation(failure)) + "</p>";
  page += "<p class=\"detail\">" + html_escape(url) + "</p>";
  if (!detail.empty()) page += "<p class=\"detail\">" + html_escape(detail) + "</p>";
  page += "<p><button class=\"button\" id=\"retry\" type=\"button\">Retry</button></p>";
  page += "</main>";
  page += kRetryScript;
  page += "</body></html>";
  return page;
}

}  // namespace orlith
