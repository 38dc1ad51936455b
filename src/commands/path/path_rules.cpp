#include "commands/path/path_rules.hpp"

#include <algorithm>
#include <cstring>

#include "base/byte_words.hpp"

namespace orlith {
namespace {

// The texts a page's call fails with; the path family hands them on unchanged.
constexpr std::string_view kNoParent = "path does not have a parent";
constexpr std::string_view kNoExtension = "path does not have an extension";
constexpr std::string_view kNoBasename = "path does not have a basename";

// The last component when it names a file or folder: "." and ".." name none.
std::optional<std::string_view> file_name(const PathParts& parts) {
  if (parts.components.empty()) return std::nullopt;
  const std::string_view last = parts.components.back();
  if (last == "." || last == "..") return std::nullopt;
  return last;
}

// A style's separators (one or two characters), tested without a virtual call per character
// and, over long names, eight bytes at a time.
class SeparatorSet {
 public:
  explicit SeparatorSet(std::string_view separators)
      : m_first(separators.front()), m_second(separators.back()) {}

  bool contains(char c) const { return c == m_first || c == m_second; }

  // The place of the first separator at or after `from`, or the path's length.
  std::size_t next(std::string_view path, std::size_t from) const {
    const char* const begin = path.data();
    const char* const end = begin + path.size();
    const char* at = byte_words::skip_unmarked(begin + from, end, [this](std::uint64_t word) {
      return byte_words::bytes_equal(word, static_cast<unsigned char>(m_first)) |
             byte_words::bytes_equal(word, static_cast<unsigned char>(m_second));
    });
    while (at < end && !contains(*at)) ++at;
    return static_cast<std::size_t>(at - begin);
  }

 private:
  char m_first;
  char m_second;
};

// Calls `visit` with each component of `path` from `at` on, in order; runs of separators
// make no empty component.
template <typename Visit>
void for_each_component(const SeparatorSet& separators, std::string_view path, std::size_t at,
                        Visit&& visit) {
  while (at < path.size()) {
    while (at < path.size() && separators.contains(path[at])) ++at;
    const std::size_t start = at;
    at = separators.next(path, at);
    if (at > start) visit(path.substr(start, at - start));
  }
}

}  // namespace

PathParts PathRules::parse(std::string_view path) const {
  PathParts parts;
  parts.prefix = split_prefix(path);
  std::size_t i = parts.prefix.length;
  parts.root = i < path.size() && is_separator(path[i]);
  const bool keep_leading_dot = parts.prefix.length == 0 && !parts.root;
  for_each_component(SeparatorSet(separators()), path, i, [&](std::string_view component) {
    if (component == "." && !(keep_leading_dot && parts.components.empty())) return;
    parts.components.push_back(component);
  });
  return parts;
}

std::string PathRules::write(const PathParts& parts) const {
  const char separator = sep();
  std::size_t length = parts.prefix.text.size() + 1;
  for (const std::string_view component : parts.components) length += component.size() + 1;
  std::string out;
  out.reserve(length);
  out.append(parts.prefix.text);
  if (parts.root) out += separator;
  for (std::size_t i = 0; i < parts.components.size(); ++i) {
    if (i > 0) out += separator;
    out += parts.components[i];
  }
  return out;
}

std::string PathRules::write_normalized(std::string_view path) const {
  // One pass over the text, written straight into the result: a path of many short components
  // would otherwise hold a list of them (16 bytes a component) twice over, beside the text. The
  // result is never longer than the prefix's text, a separator and the rest of the path, so it
  // is written through a cursor into that much room, a copy and a byte for each component.
  const PathPrefix prefix = split_prefix(path);
  const std::size_t i = prefix.length;
  const bool root = i < path.size() && is_separator(path[i]);
  const char separator = sep();
  std::string out;
  out.resize_and_overwrite(prefix.text.size() + 1 + (path.size() - i), [&](char* buffer, std::size_t) {
    char* at = buffer;
    at = std::copy(prefix.text.begin(), prefix.text.end(), at);
    if (root) *at++ = separator;
    // Components are written after this place; a ".." takes back the last one written.
    char* const first_component = at;
    for_each_component(SeparatorSet(separators()), path, i, [&](std::string_view component) {
      if (component == ".") return;
      if (component == "..") {
        // Components hold no separator, so the last one begins after the last separator
        // written past the prefix and root; each character is taken back at most once.
        char* end = at;
        while (end > first_component && end[-1] != separator) --end;
        at = end > first_component ? end - 1 : first_component;
        return;
      }
      if (at > first_component) *at++ = separator;
      std::memcpy(at, component.data(), component.size());
      at += component.size();
    });
    return static_cast<std::size_t>(at - buffer);
  });
  return out;
}

std::string PathRules::normalize(std::string_view path) const {
  std::string out = write_normalized(path);
  if (out.empty()) {
    if (path == ".." || path == ".") return std::string(path);
    // A trailing separator on nothing would turn "./" into the root, so it is not added.
    return out;
  }
  if (!path.empty() && is_separator(path.back()) && !is_separator(out.back())) out += sep();
  return present(std::move(out));
}

std::string PathRules::join(std::span<const std::string> pieces) const {
  std::string text;
  for (const std::string& piece : pieces) {
    // An empty piece would otherwise contribute a lone separator and root the whole path.
    if (piece.empty()) continue;
    text += piece;
    if (!is_separator(piece.back())) text += sep();
  }
  return present(write_normalized(text));
}

void PathRules::append_in_place(std::string& base, PathPrefix& base_prefix,
                                std::string_view piece) const {
  PathPrefix piece_prefix = split_prefix(piece);
  // A piece with its own prefix replaces the base entirely, and base_prefix must follow it for the
  // next piece.
  if (piece_prefix.length > 0) {
    base.assign(piece);
    base_prefix = std::move(piece_prefix);
    return;
  }
  if (piece.empty()) return;
  // A rooted piece without a prefix keeps the base's prefix, such as a drive, and replaces the
  // rest.
  if (is_separator(piece.front())) {
    base.resize(base_prefix.length);
    base += piece;
    return;
  }
  // "C:" and "a" must give "C:a"; a separator between them would turn a drive-relative path into a
  // rooted one.
  const bool bare_drive = base_prefix.drive_relative && base.size() == base_prefix.length;
  if (!base.empty() && !is_separator(base.back()) && !bare_drive) base += sep();
  base += piece;
}

std::string PathRules::append(std::string_view base, std::string_view piece) const {
  std::string out(base);
  PathPrefix prefix = split_prefix(out);
  append_in_place(out, prefix, piece);
  return present(std::move(out));
}

std::string PathRules::resolve(std::string_view cwd, std::span<const std::string> pieces) const {
  // The prefix of the text built so far is carried along rather than read again for every
  // piece, which keeps a long list from costing the square of its length.
  std::string out(cwd);
  PathPrefix prefix = split_prefix(out);
  for (const std::string& piece : pieces) append_in_place(out, prefix, piece);
  return present(write_normalized(out));
}

// Spells out root and parent steps as ordinary folder names and leaves the prefix out: "/../a" in
// "out" becomes "out/_root_/_up_/a".
std::string PathRules::append_confined(std::string_view folder, std::string_view path) const {
  const PathParts parts = parse(path);
  std::string out(folder);
  const auto add = [&](std::string_view component) {
    if (!out.empty() && !is_separator(out.back())) out += sep();
    out += component;
  };
  if (parts.root) add("_root_");
  for (const std::string_view component : parts.components) {
    if (component == ".") continue;
    add(component == ".." ? std::string_view("_up_") : component);
  }
  return present(std::move(out));
}

Result<std::string> PathRules::dirname(std::string_view path) const {
  PathParts parts = parse(path);
  // "/" fails because it has no component to drop, while "/a" still has its root to return.
  if (parts.components.empty()) return fail(std::string(kNoParent));
  parts.components.pop_back();
  return present(write(parts));
}

Result<std::string> PathRules::extname(std::string_view path) const {
  // The parts are a temporary, but the name views the caller's text and so stays valid.
  const std::optional<std::string_view> name = file_name(parse(path));
  if (!name) return fail(std::string(kNoExtension));
  // A leading dot marks a hidden name such as ".profile", not an extension.
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return fail(std::string(kNoExtension));
  // "a.tar.gz" gives "gz", and a name ending in a dot gives an empty extension, not an error.
  return std::string(name->substr(dot + 1));
}

Result<std::string> PathRules::basename(std::string_view path,
                                        std::optional<std::string_view> ext) const {
  std::optional<std::string_view> name = file_name(parse(path));
  if (!name) return fail(std::string(kNoBasename));
  // The suffix is compared as plain text, so the caller includes the dot: "a.txt" without ".txt"
  // is "a", without "txt" it is "a.".
  if (ext && name->ends_with(*ext)) name->remove_suffix(ext->size());
  return std::string(*name);
}

// Looks at components before normalizing, so "a/../b" counts although it normalizes to "b". A name
// like "a..b" does not.
bool PathRules::has_parent_traversal(std::string_view path) const {
  const PathParts parts = parse(path);
  return std::ranges::find(parts.components, std::string_view("..")) != parts.components.end();
}

}  // namespace orlith
