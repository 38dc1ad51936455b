#include "commands/path/windows_path_rules.hpp"

#include <optional>

namespace orlith {
namespace {

// Longest path the ordinary Win32 calls take, counting the terminating NUL, in UTF-16 units.
constexpr std::size_t kMaxPath = 260;

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The text from `from` up to the next separator or the end.
std::string_view segment(std::string_view path, std::size_t from) {
  if (from >= path.size()) return {};
  std::size_t end = from;
  while (end < path.size() && !is_sep(path[end])) ++end;
  return path.substr(from, end - from);
}

// "\\server\share": both parts must be there, or the leading separators are only a root.
PathPrefix unc_prefix(std::string_view path) {
  const std::string_view server = segment(path, 2);
  const std::size_t share_at = 2 + server.size() + 1;
  if (server.empty() || share_at > path.size()) return {};
  const std::string_view share = segment(path, share_at);
  if (share.empty()) return {};
  std::string text = "\\\\";
  text.append(server).append("\\").append(share);
  return {std::move(text), share_at + share.size(), false, false};
}

PathPrefix device_prefix(std::string_view path) {
  const std::string_view name = segment(path, 4);
  return {"\\\\.\\" + std::string(name), 4 + name.size(), false, false};
}

// The prefix is taken as typed, without the name checks of an ordinary path: a verbatim path
// is handed to the file system unchanged.
PathPrefix verbatim_prefix(std::string_view path) {
  const std::string_view rest = path.substr(4);
  if (rest.size() > 3 && iequals(rest.substr(0, 3), "UNC") && is_sep(rest[3])) {
    std::string text = "\\\\?\\";
    text.append(rest.substr(0, 3)).append("\\");
    const std::string_view server = segment(path, 8);
    text += server;
    std::size_t length = 8 + server.size();
    if (length < path.size()) {
      const std::string_view share = segment(path, length + 1);
      text.append("\\").append(share);
      length += 1 + share.size();
    }
    return {std::move(text), length, false, true};
  }
  if (rest.size() >= 2 && is_ascii_alpha(rest[0]) && rest[1] == ':' &&
      (rest.size() == 2 || is_sep(rest[2]))) {
    return {"\\\\?\\" + std::string(rest.substr(0, 2)), 6, false, true};
  }
  const std::string_view name = segment(path, 4);
  return {"\\\\?\\" + std::string(name), 4 + name.size(), false, true};
}

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9 (also with a superscript digit) name devices in
// every folder, whatever extension follows them.
bool is_device_name(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (iequals(stem, device)) return true;
  }
  if (stem.size() < 4) return false;
  const std::string_view base = stem.substr(0, 3);
  if (!iequals(base, "COM") && !iequals(base, "LPT")) return false;
  const std::string_view number = stem.substr(3);
  if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
  return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// A component that the ordinary path rules pass through unchanged.
bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("<>:\"|?*\\/").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !is_device_name(name);
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;  // outside the BMP: a surrogate pair
  }
  return units;
}

// "C:" for "\\?\C:", "\\server\share" for "\\?\UNC\server\share"; none for other verbatim
// prefixes, which have no ordinary spelling.
std::optional<std::string> plain_prefix(const PathPrefix& prefix) {
  const std::string_view rest = std::string_view(prefix.text).substr(4);
  if (rest.size() == 2 && is_ascii_alpha(rest[0]) && rest[1] == ':') return std::string(rest);
  if (rest.size() < 4 || !iequals(rest.substr(0, 3), "UNC") || rest[3] != '\\') {
    return std::nullopt;
  }
  const std::string_view share_path = rest.substr(4);
  const std::size_t cut = share_path.find('\\');
  if (cut == std::string_view::npos) return std::nullopt;
  const std::string_view server = share_path.substr(0, cut);
  const std::string_view share = share_path.substr(cut + 1);
  if (!is_plain_name(server) || !is_plain_name(share)) return std::nullopt;
  std::string text = "\\\\";
  text.append(server).append("\\").append(share);
  return text;
}

class WindowsPathRules final : public PathRules {
 public:
  char sep() const override { return '\\'; }
  char delimiter() const override { return ';'; }
  bool is_separator(char c) const override { return is_sep(c); }
  std::string_view separators() const override { return "\\/"; }

  // A drive or share needs a root separator to be absolute ("C:x" and "\\server\share" are
  // not); a verbatim prefix is absolute by itself.
  bool is_absolute(std::string_view path) const override {
    const PathPrefix prefix = split_prefix(path);
    if (prefix.verbatim) return true;
    return prefix.length > 0 && prefix.length < path.size() && is_sep(path[prefix.length]);
  }

  PathPrefix split_prefix(std::string_view path) const override {
    if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
      if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_sep(path[3])) {
        return path[2] == '?' ? verbatim_prefix(path) : device_prefix(path);
      }
      return unc_prefix(path);
    }
    if (path.size() >= 2 && is_ascii_alpha(path[0]) && path[1] == ':') {
      return {std::string(path.substr(0, 2)), 2, true, false};
    }
    return {};
  }

 protected:
  std::string present(std::string path) const override {
    const PathPrefix prefix = split_prefix(path);
    if (!prefix.verbatim) return path;
    const std::optional<std::string> plain = plain_prefix(prefix);
    const std::string_view tail = std::string_view(path).substr(prefix.length);
    if (!plain || tail.empty() || !is_sep(tail[0])) return path;
    // Every segment after the root, save the empty one after a trailing separator, must be
    // a name that the ordinary form would not reinterpret.
    for (std::size_t i = 1; i < tail.size();) {
      std::size_t end = i;
      while (end < tail.size() && !is_sep(tail[end])) ++end;
      if (!is_plain_name(tail.substr(i, end - i))) return path;
      i = end + 1;
    }
    std::string out = *plain;
    out += tail;
    if (utf16_length(out) >= kMaxPath) return path;
    return out;
  }
};

}  // namespace

const PathRules& windows_path_rules() {
  static const WindowsPathRules rules;
  return rules;
}

}  // namespace orlith
