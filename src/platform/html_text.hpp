#pragma once
// The pieces of the pages the shell shows itself in a web view (a load that failed, a page
// that stopped): text made safe for HTML, and the product's look.
#include <string>
#include <string_view>

namespace orlith {

// `text` with &, <, >, " and ' written as character references, fit for element content and
// for a quoted attribute value.
std::string html_escape(std::string_view text);

// True when `url` parses as an http or https address: one the shell offers a way back to.
bool is_web_address(std::string_view url);

// The start of one of the shell's own pages titled `title`, up to and including the opening
// <main> element: the product's colours, type and banner. The caller closes it with
// "</main></body></html>". The page runs no script unless the caller adds one.
std::string shell_page_head(std::string_view title);

}  // namespace orlith
