#include "platform/html_text.hpp"

#include "base/url.hpp"

namespace orlith {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

bool is_web_address(std::string_view url) {
  auto parsed = Url::parse(url);
  return parsed && (parsed->scheme() == "https" || parsed->scheme() == "http");
}

std::string shell_page_head(std::string_view title) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<title>" + html_escape(title) + "</title><style>"
         "html{background:#f4f6f8;color:#1d2b36;font:16px/1.5 system-ui,sans-serif}"
         "body{margin:0}"
         "header{background:#0b5e55;color:#fff;padding:14px 32px;font-weight:600;letter-spacing:.02em}"
         "main{max-width:40em;margin:48px auto;padding:0 32px}"
         "h1{font-size:22px;font-weight:600;margin:0 0 12px}"
         ".detail{color:#52616b;font-size:14px;word-break:break-all}"
         ".button{display:inline-block;background:#0b5e55;color:#fff;border:0;border-radius:4px;"
         "padding:8px 20px;font:inherit;text-decoration:none;cursor:pointer}"
         "</style></head><body><header>Orlith</header><main>";
}

}  // namespace orlith
