#pragma once
// The capabilities compiled into the shell: what each grants, to which windows and pages.
#include <span>
#include <string>
#include <vector>

namespace orlith {

struct Capability {
  std::string identifier;
  std::string description;
  // References into the permission catalogue: "group:identifier" ("core:default").
  std::vector<std::string> permissions;
  // Glob patterns of the window and web-view labels that the grants cover.
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  // Whether the grants cover local pages, and the URL patterns of remote pages they cover.
  bool local = true;
  std::vector<std::string> remote_urls;
};

// The application's capabilities.
std::span<const Capability> application_capabilities();

}  // namespace orlith
