/*
 * Answers OS questions from the machine description and keeps its folder tree as a set of folded
 * path keys, without touching the real disk. The constructor fills the set with the folders the
 * description names and their ancestors; later lookups and creations go through the same folding
 * and share the set under the mutex. Random bytes, error output and threads come from the posix
 * helpers.
 */
#include "platform/headless/headless_os.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/posix/posix_system.hpp"

namespace orlith::headless {

// Folds ASCII letters only, one character for one, then drops trailing backslashes while more than
// three characters remain: "C:/Data/" becomes "c:\data", but "C:\" keeps its backslash.
std::string folder_key(std::string_view path) {
  std::string key;
  key.reserve(path.size());
  for (char c : path) {
    if (c == '/') c = '\\';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    key += c;
  }
  while (key.size() > 3 && key.back() == '\\') key.pop_back();
  return key;
}

namespace {

// "C:\a\b" -> "C:\a\b", "C:\a", "C:" (the drive itself always exists).
std::vector<std::string> self_and_ancestors(const std::string& key) {
  std::vector<std::string> out{key};
  std::string current = key;
  while (true) {
    const auto slash = current.find_last_of('\\');
    // A separator at index 2 still cuts "c:\a" to "c:", while one at index 0 or 1 belongs to a
    // leading "\\", so "\\server\share" ends at "\\server".
    if (slash == std::string::npos || slash < 2) break;
    current.resize(slash);
    out.push_back(current);
  }
  return out;
}

// The character after the prefix must be a separator, or "c:\database" would count as lying within
// "c:\data".
bool is_within(const std::string& key, const std::string& folder) {
  return key == folder || (key.size() > folder.size() && key.compare(0, folder.size(), folder) == 0 &&
                           key[folder.size()] == '\\');
}

}  // namespace

HeadlessOs::HeadlessOs(const MachineDescription& machine, Observer observer)
    : m_machine(machine), m_observer(std::move(observer)) {
  // A real machine already has the folders its system names; so does the simulated one.
  std::vector<std::string> present = m_machine.folders;
  for (const auto& [folder, path] : m_machine.known_folders)
    if (path) present.push_back(*path);
  for (const auto& [name, value] : m_machine.env)
    if (name == "LOCALAPPDATA") present.push_back(value);
  present.push_back(m_machine.temp_dir);
  present.push_back(m_machine.exe_dir);
  if (m_machine.cwd) present.push_back(*m_machine.cwd);
  for (const auto& path : present)
    for (auto& key : self_and_ancestors(folder_key(path))) m_existing.insert(key);
}

Result<void> HeadlessOs::random_bytes(std::span<std::uint8_t> out) {
  return posix::random_bytes(out);
}

std::optional<std::string> HeadlessOs::environment(std::string_view name) const {
  // Windows environment names ignore case.
  const std::string wanted = folder_key(name);
  for (const auto& [key, value] : m_machine.env)
    if (folder_key(key) == wanted) return value;
  return std::nullopt;
}

std::optional<std::string> HeadlessOs::known_folder(KnownFolder folder) const {
  auto it = m_machine.known_folders.find(folder);
  // A folder that is not listed and one listed without a path both come back as nullopt.
  if (it == m_machine.known_folders.end()) return std::nullopt;
  return it->second;
}

Result<std::string> HeadlessOs::current_dir() const {
  if (!m_machine.cwd) return fail("The system cannot find the path specified. (os error 3)");
  return *m_machine.cwd;
}

bool HeadlessOs::directory_exists(const std::string& path) const {
  std::lock_guard lock(m_mutex);
  return m_existing.contains(folder_key(path));
}

Result<void> HeadlessOs::create_directories(const std::string& path) {
  std::vector<std::string> created;
  {
    std::lock_guard lock(m_mutex);
    const std::string key = folder_key(path);
    // Parents first, as the system creates them; stop at the first denial.
    auto chain = self_and_ancestors(key);
    std::vector<std::size_t> missing;
    // The chain runs from the deepest folder up, so the indices are walked backwards below. If
    // only "c:\a" exists, "c:\a\b\c" gives indices 0 and 1, and "c:\a\b" is created first. A bare
    // drive such as "c:" is skipped by its length.
    for (std::size_t i = 0; i < chain.size(); ++i)
      if (!m_existing.contains(chain[i]) && chain[i].size() > 2) missing.push_back(i);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      const std::string& folder = chain[*it];
      for (const auto& denied : m_machine.unwritable)
        if (is_within(folder, folder_key(denied))) {
          // Parents made before the denial stay in place.
          for (const auto& c : created) m_existing.insert(c);
          return fail("Access is denied. (os error 5)");
        }
      created.push_back(folder);
      m_existing.insert(folder);
    }
  }
  // Report with the caller's spelling, parents first.
  for (const auto& folder : created) {
    // Folding keeps positions, so the key's length cuts the same prefix from the original: for
    // "C:/Data/Logs" the key "c:\data" has 7 characters and gives "C:/Data".
    std::string shown = path.substr(0, std::min(path.size(), folder.size()));
    m_observer(Json{{"op", "folder_created"}, {"path", shown}});
  }
  return {};
}

void HeadlessOs::write_stderr_line(std::string_view line) { posix::write_stderr_line(line); }

void HeadlessOs::set_current_thread_name(std::string_view name) {
  posix::set_current_thread_name(name);
}

Result<void> HeadlessOs::run_on_new_thread(std::string_view name, std::size_t stack_size,
                                           std::function<void()> body) {
  return posix::run_on_new_thread(name, stack_size, std::move(body));
}

}  // namespace orlith::headless
