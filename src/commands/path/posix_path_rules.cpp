#include "commands/path/posix_path_rules.hpp"

namespace orlith {
namespace {

class PosixPathRules final : public PathRules {
 public:
  char sep() const override { return '/'; }
  char delimiter() const override { return ':'; }
  bool is_separator(char c) const override { return c == '/'; }
  std::string_view separators() const override { return "/"; }
  bool is_absolute(std::string_view path) const override { return path.starts_with('/'); }
  PathPrefix split_prefix(std::string_view /*path*/) const override { return {}; }
};

}  // namespace

const PathRules& posix_path_rules() {
  static const PosixPathRules rules;
  return rules;
}

}  // namespace orlith
