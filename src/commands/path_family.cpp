// plugin:path: the base folders pages may name, and path arithmetic in the platform's style.
#include <array>
#include <utility>

#include "bridge/command_args.hpp"
#include "bridge/script_text.hpp"
#include "commands/builtin_families.hpp"
#include "commands/command_route.hpp"
#include "commands/path/base_directory.hpp"
#include "commands/path/posix_path_rules.hpp"
#include "commands/path/windows_path_rules.hpp"

namespace orlith {
namespace embedded {
// Template for the page script, with slots `sep` and `delimiter` that `initialise` fills.
extern const std::string_view bridge_path_js;
}

namespace {

constexpr std::string_view kTraversalReason =
    "cannot traverse directory, rewrite the path without the use of `../`";

// Every handler returns a Result and never sees the resolver; `handle` alone answers the page, so
// a new command needs only a member function and a row in the table of `find`.
class PathFamily final : public CommandFamily {
 public:
  // The rules and the folder lookup both follow path_style; any style other than Windows gets the
  // POSIX rules.
  explicit PathFamily(ShellServices& services)
      : m_os(services.platform.os),
        m_identifier(services.context.config.identifier),
        m_rules(services.platform.traits.path_style == PathStyle::Windows ? windows_path_rules()
                                                                          : posix_path_rules()),
        m_base_folder(base_folder_lookup(services.platform.traits.path_style)) {}

  std::string_view name() const override { return "path"; }
  bool has_command(std::string_view command) const override { return find(command) != nullptr; }
  void handle(Invocation call, Resolver resolver) override;
  Result<void> initialise() override;
  std::optional<std::string> page_script() const override { return m_script; }

 private:
  using Handler = Result<Json> (PathFamily::*)(const CommandArgs&) const;
  // The handlers are const members, so running a command leaves the family's own fields as they
  // were.
  struct Command {
    std::string_view name;
    Handler run;
  };
  // Null for an unknown name, otherwise a pointer into a static table that the caller need not
  // release.
  static const Command* find(std::string_view command);

  Result<Json> resolve_directory(const CommandArgs& args) const;
  Result<Json> resolve(const CommandArgs& args) const;
  Result<Json> normalize(const CommandArgs& args) const;
  Result<Json> join(const CommandArgs& args) const;
  Result<Json> dirname(const CommandArgs& args) const;
  Result<Json> extname(const CommandArgs& args) const;
  Result<Json> basename(const CommandArgs& args) const;
  Result<Json> is_absolute(const CommandArgs& args) const;

  OsServices& m_os;
  std::string m_identifier;
  const PathRules& m_rules;
  BaseFolderLookup m_base_folder;
  // Empty until `initialise` succeeds, so that has to run before `page_script` can give a script.
  std::optional<std::string> m_script;
};

const PathFamily::Command* PathFamily::find(std::string_view command) {
  // The count must match the rows: too many rows do not compile, while too large a count leaves
  // rows with an empty name and a null handler, which an empty command name would match.
  static constexpr std::array<Command, 8> kCommands{{
      {"resolve_directory", &PathFamily::resolve_directory},
      {"resolve", &PathFamily::resolve},
      {"normalize", &PathFamily::normalize},
      {"join", &PathFamily::join},
      {"dirname", &PathFamily::dirname},
      {"extname", &PathFamily::extname},
      {"basename", &PathFamily::basename},
      {"is_absolute", &PathFamily::is_absolute},
  }};
  for (const Command& entry : kCommands)
    if (entry.name == command) return &entry;
  return nullptr;
}

// Each character goes in as a script expression made from a JSON string, because a raw "\" between
// quotes would escape the closing quote. On failure m_script stays empty and the error goes to the
// caller.
Result<void> PathFamily::initialise() {
  // Rendered once: the separator and delimiter are the platform's and never change.
  auto script = render_template(
      embedded::bridge_path_js,
      {{"sep", script_value_expression(Json(std::string(1, m_rules.sep())))},
       {"delimiter", script_value_expression(Json(std::string(1, m_rules.delimiter())))}});
  if (!script) return std::unexpected(script.error());
  m_script = std::move(*script);
  return {};
}

void PathFamily::handle(Invocation call, Resolver resolver) {
  // Text arithmetic and folder look-ups only: cheap enough to answer on the receiving thread.
  const Command* command = find(call.command);
  if (!command) return resolver.reject(Json(Rejection::command_not_found(call.command).message));
  const CommandArgs args(call.command, call.body);
  // The outer parentheses are required, since a call binds tighter than `->*`.
  auto result = (this->*command->run)(args);
  resolver.settle(result);
}

// Both arguments are checked before the folder is looked up, so a bad `path` is reported as such
// even when the folder is unknown.
Result<Json> PathFamily::resolve_directory(const CommandArgs& args) const {
  auto code = args.value("directory");
  if (!code) return std::unexpected(code.error());
  auto directory = base_directory_from_json(**code);
  if (!directory) return std::unexpected(args.invalid("directory", directory.error().message));
  auto path = args.get_optional<std::string>("path");
  if (!path) return std::unexpected(path.error());
  // The Result tells whether the argument could be read, the optional inside it whether one was
  // sent. `append` does not normalise, so a ".." let through here would remain in the answer;
  // "a..b" passes because only whole components count.
  if (*path && m_rules.has_parent_traversal(**path))
    return std::unexpected(args.invalid("path", kTraversalReason));

  auto folder = m_base_folder(*directory, m_os, m_identifier);
  if (!folder) return fail("unknown path");
  // Appending nothing still gives the folder its shortest spelling.
  const std::string_view piece = path->has_value() ? std::string_view(**path) : std::string_view();
  // A page may only reach below the resource folder: whatever it sends is kept inside.
  if (*directory == BaseDirectory::Resource) return Json(m_rules.append_confined(*folder, piece));
  // The other folders follow the platform's append rule: under POSIX, "/data" with "x" gives
  // "/data/x", but with "/x" it gives "/x".
  return Json(m_rules.append(*folder, piece));
}

Result<Json> PathFamily::resolve(const CommandArgs& args) const {
  auto paths = args.get<std::vector<std::string>>("paths");
  if (!paths) return std::unexpected(paths.error());
  // Read anew on each call and before the pieces are looked at, so a failure here fails the
  // command even if a piece is absolute.
  auto cwd = m_os.current_dir();
  if (!cwd) return fail("failed to read current dir: " + cwd.error().message);
  // A later rooted piece takes over: under POSIX, "/a" with the pieces "b", "/c", "d" gives
  // "/c/d".
  return Json(m_rules.resolve(*cwd, *paths));
}

Result<Json> PathFamily::normalize(const CommandArgs& args) const {
  auto path = args.get<std::string_view>("path");
  if (!path) return std::unexpected(path.error());
  return Json(m_rules.normalize(*path));
}

// Unlike `resolve`, this ignores the current folder and lets no piece take over: under POSIX, "a",
// "/b", "../c" give "a/c".
Result<Json> PathFamily::join(const CommandArgs& args) const {
  auto paths = args.get<std::vector<std::string>>("paths");
  if (!paths) return std::unexpected(paths.error());
  return Json(m_rules.join(*paths));
}

Result<Json> PathFamily::dirname(const CommandArgs& args) const {
  auto path = args.get<std::string_view>("path");
  if (!path) return std::unexpected(path.error());
  auto parent = m_rules.dirname(*path);
  if (!parent) return std::unexpected(parent.error());
  return Json(std::move(*parent));
}

Result<Json> PathFamily::extname(const CommandArgs& args) const {
  auto path = args.get<std::string_view>("path");
  if (!path) return std::unexpected(path.error());
  auto extension = m_rules.extname(*path);
  if (!extension) return std::unexpected(extension.error());
  return Json(std::move(*extension));
}

Result<Json> PathFamily::basename(const CommandArgs& args) const {
  auto path = args.get<std::string_view>("path");
  if (!path) return std::unexpected(path.error());
  auto ext = args.get_optional<std::string>("ext");
  if (!ext) return std::unexpected(ext.error());
  auto name = m_rules.basename(*path, *ext);
  if (!name) return std::unexpected(name.error());
  return Json(std::move(*name));
}

Result<Json> PathFamily::is_absolute(const CommandArgs& args) const {
  auto path = args.get<std::string_view>("path");
  if (!path) return std::unexpected(path.error());
  return Json(m_rules.is_absolute(*path));
}

}  // namespace

// The family refers to the OS services reached through `services` instead of copying them, so they
// must outlive it.
std::unique_ptr<CommandFamily> make_path_family(ShellServices& services) {
  return std::make_unique<PathFamily>(services);
}

}  // namespace orlith
