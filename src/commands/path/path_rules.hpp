#pragma once
// Path arithmetic as pages see it: pure text operations in the platform's path style. The file
// system is never consulted. The Windows style serves the Windows and headless builds, the POSIX
// style the Linux desktop build; both answer with the same error texts.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace orlith {

// The part of a path before its root separator that says where the path lives.
struct PathPrefix {
  std::string text;        // as results write it, with the style's separator ("C:", "\\srv\share")
  std::size_t length = 0;  // characters it takes in the text it was read from
  bool drive_relative = false;  // "C:" names the drive's current folder: "C:" + "x" is "C:x"
  bool verbatim = false;        // "\\?\..." : absolute even without a root separator
};

// A path taken apart. The components are views into the text that was parsed.
struct PathParts {
  PathPrefix prefix;
  bool root = false;
  // Never empty texts; "." only as the first component of a path without prefix or root, where
  // it keeps "./a" apart from "a" for `dirname`.
  std::vector<std::string_view> components;
};

class PathRules {
 public:
  virtual ~PathRules() = default;

  virtual char sep() const = 0;
  virtual char delimiter() const = 0;
  virtual bool is_separator(char c) const = 0;
  // Every character is_separator accepts, for scanning long paths without a call per character.
  virtual std::string_view separators() const = 0;
  virtual bool is_absolute(std::string_view path) const = 0;
  // The prefix at the start of `path`, or an empty one.
  virtual PathPrefix split_prefix(std::string_view path) const = 0;

  PathParts parse(std::string_view path) const;

  // Drops "." components, lets ".." remove the component before it (dropped when there is
  // none), keeps prefix and root. A trailing separator of the input is kept; an empty result
  // is "." or ".." only for exactly those inputs.
  std::string normalize(std::string_view path) const;
  // Concatenates the pieces with separators between them and normalises, without a trailing
  // separator. Absolute pieces do not discard earlier ones; empty pieces add nothing.
  std::string join(std::span<const std::string> pieces) const;
  // Appends each piece to `cwd` in turn and normalises. Linear in the total input, however
  // many pieces a page sends.
  std::string resolve(std::string_view cwd, std::span<const std::string> pieces) const;
  // The path without its last component, written with the style's separator; "" for a
  // single relative component. Fails for "", a bare prefix or a bare root.
  Result<std::string> dirname(std::string_view path) const;
  // The text after the last dot of the last name, "" when the name ends with a dot. Fails
  // when there is no dot, or only a leading one (".profile"), or no name ("..", "C:\").
  Result<std::string> extname(std::string_view path) const;
  // The last name, with one trailing `ext` taken off exactly as given. Fails when the path
  // ends with ".." or has no name at all.
  Result<std::string> basename(std::string_view path, std::optional<std::string_view> ext) const;
  // Whether some component of `path` is "..".
  bool has_parent_traversal(std::string_view path) const;

  // The platform's append rule: a piece with a prefix replaces `base`, a piece that starts
  // with a separator keeps only the prefix of `base`, an empty piece adds nothing, any other
  // piece becomes a further component. The result is not normalised.
  std::string append(std::string_view base, std::string_view piece) const;
  // Appends `path` to `folder` so that the result cannot leave `folder`: the root becomes
  // "_root_", each ".." becomes "_up_", the prefix and "." components are dropped. Components
  // are added one by one, so a leftover such as "C:" can never read as a prefix again.
  std::string append_confined(std::string_view folder, std::string_view path) const;

 protected:
  // The last step of every result that is a path: the style may give a shorter spelling
  // with the same meaning.
  virtual std::string present(std::string path) const { return path; }

 private:
  std::string write(const PathParts& parts) const;
  // `path` taken apart, "." dropped and ".." applied, then written: write(parse(path)) with
  // those steps between.
  std::string write_normalized(std::string_view path) const;
  void append_in_place(std::string& base, PathPrefix& base_prefix, std::string_view piece) const;
};

}  // namespace orlith
