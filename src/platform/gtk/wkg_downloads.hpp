#pragma once
// Downloads of every page of a web context: saved in the user's download folder under a name
// no file there has yet (a numbered variant of the suggested one when it is taken), never over
// a file that exists; each shown in a notice above its page with its progress, the name it was
// saved under and a button that opens the folder, or what went wrong.
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "base/error.hpp"

namespace orlith::gtk {

// Starts following the downloads of `context`.
void follow_downloads(WebKitWebContext* context);

// The folder downloads go to: the desktop's download folder, else "Downloads" in the home
// folder (made when missing), else the home folder itself.
std::string download_folder();

// Makes an empty file in `folder` under `name` or the first numbered variant of it that no
// file has, and returns its path. The file is created exclusively, so no other program's file
// of that name can be taken over, even one that appears between looking and creating.
Result<std::string> reserve_download_file(const std::string& folder, const std::string& name);

}  // namespace orlith::gtk
