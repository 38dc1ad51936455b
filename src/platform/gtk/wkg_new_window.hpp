#pragma once
// The window a page opens (a link with a target, window.open from a click): a plain window of
// the shell's with the product's icon and the page's title, its web view in the opener's
// profile (cookies, storage) with the same settings. It is none of the shell's configured
// windows: the shell gives it no label, its pages get no bridge (its view runs none of the
// shell's page scripts and has no handler to post to), and the shell answers every call from
// it on its schemes as from a web view it does not know.
#include <webkit2/webkit2.h>

namespace orlith::gtk {

// Opens `uri` in a new window beside `opener`'s; false when there is no window to open.
bool open_new_window(WebKitWebView* opener, const char* uri);

}  // namespace orlith::gtk
