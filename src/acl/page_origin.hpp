#pragma once
// Where the calling page lives: one of the shell's own pages, or a remote page with its URL.
#include <variant>

#include "base/url.hpp"

namespace orlith {

struct LocalPage {};
struct RemotePage {
  Url url;
};
using PageOrigin = std::variant<LocalPage, RemotePage>;

inline bool is_local(const PageOrigin& origin) { return std::holds_alternative<LocalPage>(origin); }

}  // namespace orlith
