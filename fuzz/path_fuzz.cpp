// Paths come from pages as text and lists of text. Beyond not crashing, the confined append
// that serves the resource folder must never lead out of it, and Windows results must be
// written with "\" only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/path/posix_path_rules.hpp"
#include "commands/path/windows_path_rules.hpp"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

void check_confined(const orlith::PathRules& rules, std::string_view folder,
                    std::string_view path) {
  const std::string confined = rules.append_confined(folder, path);
  require(confined.starts_with(folder));
  require(!rules.has_parent_traversal(confined));
  require(rules.normalize(confined).starts_with(folder));
}

void exercise(const orlith::PathRules& rules, std::string_view path,
              const std::vector<std::string>& pieces) {
  (void)rules.normalize(path);
  (void)rules.join(pieces);
  (void)rules.resolve(path, pieces);
  (void)rules.dirname(path);
  (void)rules.extname(path);
  (void)rules.is_absolute(path);
  (void)rules.append(path, pieces.empty() ? std::string() : pieces.back());
  for (const std::string& ext : pieces) {
    if (auto name = rules.basename(path, ext)) {
      for (const char c : *name) require(!rules.is_separator(c));
    }
  }
}

bool has_slash(std::string_view text) { return text.find('/') != std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // NUL splits the input into the path and the pieces of a list.
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = input.find('\0', start);
    pieces.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const std::string path = pieces.front();

  const orlith::PathRules& win = orlith::windows_path_rules();
  exercise(win, path, pieces);
  exercise(orlith::posix_path_rules(), path, pieces);
  require(!has_slash(win.normalize(path)));
  require(!has_slash(win.join(pieces)));
  require(!has_slash(win.resolve("C:\\Users\\user", pieces)));

  check_confined(win, "C:\\Program Files\\Orlith", path);
  check_confined(orlith::posix_path_rules(), "/opt/orlith", path);
  return 0;
}
