#pragma once
// One document shown in one web view. What a document leaves behind (answers still on their
// way, parked channel data, event listeners) belongs to it and ends with it: a web view's
// document number grows with every new document it loads, so a late answer for an older one
// finds no page to reach.
#include <cstdint>
#include <string>

namespace orlith {

struct PageRef {
  std::string webview;
  std::uint64_t document = 0;

  bool operator==(const PageRef&) const = default;
};

}  // namespace orlith
