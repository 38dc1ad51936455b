#pragma once
// One request of a page to one of the shell's schemes, which the web view reaches as
// http://S.localhost/ (https with the secure-scheme setting): read into the shell's HttpRequest
// and answered through a SchemeResponder, at once inside the runtime's event or later through
// a deferral, and never twice.
#include <WebView2.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "platform/web_engine.hpp"
#include "platform/win32/com_ptr.hpp"

namespace orlith::win32 {

// The URL filter under which the runtime hands requests for `scheme` to the shell.
std::wstring scheme_filter(std::string_view scheme, bool use_https);
// Which of `schemes` the request for `url` is addressed to; none for any other URL.
std::optional<std::string> scheme_of_url(std::string_view url, const std::vector<std::string>& schemes,
                                         bool use_https);

// The method, URL, every header in order, and the body read to its end.
Result<HttpRequest> read_resource_request(ICoreWebView2WebResourceRequest* request);

// The reason phrase HTTP gives `status` ("OK" for 200); empty for a code it names not.
std::string_view reason_phrase(int status);
// The headers as the runtime takes them: "Name: value" lines joined by CRLF. A header whose
// name or value would break a line is left out, so no answer can smuggle in headers of its own.
std::string response_header_block(const HeaderList& headers);

// What the runtime may drop of a page's call on its way to the shell: the body of a POST that
// says what it carries (a content type; the bridge always sends one, and a body), or the page's
// origin, which the network stack adds. Names the part, or none when the call came whole.
std::optional<std::string> lost_part_of_call(const HttpRequest& request);

// How an error answer tells the page what to do: nothing (the call fails with the text), or
// send the same call again by posted message (the call never reached the shell whole).
enum class ErrorAnswer { Fail, Resend };

// Answers a request the shell cannot serve with an error of its own. A request the shell
// leaves without any response goes on to the network, with its body and key header, so every
// request the filters bring in gets one.
Result<void> put_error_response(ICoreWebView2Environment* environment, ICoreWebView2WebResourceRequestedEventArgs* request,
                                std::string_view message, ErrorAnswer answer = ErrorAnswer::Fail);

// Requests the shell chose not to answer: held open (the page's call never settles and nothing
// reaches the network) until the web view goes. A page can make any number of them, so past
// `kMaxHeld` the oldest is ended with an error response.
class UnansweredRequests {
 public:
  static constexpr std::size_t kMaxHeld = 256;

  explicit UnansweredRequests(ComPtr<ICoreWebView2Environment> environment = {})
      : m_environment(std::move(environment)) {}
  void keep(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> request, ComPtr<ICoreWebView2Deferral> deferral);
  std::size_t held() const { return m_requests.size(); }

 private:
  ComPtr<ICoreWebView2Environment> m_environment;
  std::deque<std::pair<ComPtr<ICoreWebView2WebResourceRequestedEventArgs>, ComPtr<ICoreWebView2Deferral>>>
      m_requests;
};

class Wv2SchemeResponder final : public SchemeResponder {
 public:
  Wv2SchemeResponder(ComPtr<ICoreWebView2Environment> environment,
                     ComPtr<ICoreWebView2WebResourceRequestedEventArgs> request,
                     std::weak_ptr<UnansweredRequests> unanswered);
  ~Wv2SchemeResponder() override;

  void respond(HttpResponse response) override;
  void drop() override;

  // The runtime's event is over: a request not yet answered waits on a deferral from now on.
  Result<void> leave_event();

 private:
  Result<void> put_response(const HttpResponse& response);
  Result<void> take_deferral();
  void finish();

  ComPtr<ICoreWebView2Environment> m_environment;
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> m_request;
  ComPtr<ICoreWebView2Deferral> m_deferral;
  std::weak_ptr<UnansweredRequests> m_unanswered;
  bool m_in_event = true;
  bool m_done = false;
};

}  // namespace orlith::win32
