/*
 * Builds a simulated machine from JSON by starting with built-in defaults and overwriting just
 * what the JSON gives. Small readers each check the form of one value and return either the value
 * or an error saying where it was found. Larger readers are made of smaller ones and hand the
 * first error straight up, so a caller gets a whole description or a failure, not a half-filled
 * one. One folder table serves the defaults, the lookup of a folder's name and the reading of
 * folder keys.
 */
#include "platform/headless/machine_description.hpp"

#include <array>

namespace orlith::headless {
namespace {

// Searched both ways: by folder in known_folder_name, and by text in from_json, where these
// spellings are the accepted keys of "knownFolders". The array size has to match the rows, since a
// larger size would leave an entry with an empty name.
constexpr std::array<std::pair<KnownFolder, std::string_view>, 11> kFolderNames{{
    {KnownFolder::Music, "Music"},
    {KnownFolder::LocalAppData, "LocalAppData"},
    {KnownFolder::RoamingAppData, "RoamingAppData"},
    {KnownFolder::Documents, "Documents"},
    {KnownFolder::Downloads, "Downloads"},
    {KnownFolder::Pictures, "Pictures"},
    {KnownFolder::Public, "Public"},
    {KnownFolder::Videos, "Videos"},
    {KnownFolder::Desktop, "Desktop"},
    {KnownFolder::Profile, "Profile"},
    {KnownFolder::Templates, "Templates"},
}};

// The work area is 40 pixels shorter than the bounds (1080 - 1040). read_monitor also starts from
// this value, so it supplies the name, position, size and scale of a partly described monitor.
MonitorInfo default_monitor() {
  return MonitorInfo{.name = "\\\\.\\DISPLAY1",
                     .bounds = {{0, 0}, {1920, 1080}},
                     .work_area = {{0, 0}, {1920, 1040}},
                     .scale_factor = 1.0};
}

// The key is looked up only once `j` is known to be an object that has it. The number is read as
// 64 bits before narrowing, so 3000000000 is refused as above INT32_MAX. A value written as 1.0 is
// refused too, as it isn't an integer in JSON terms.
Result<std::int32_t> read_i32(const Json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer())
    return fail(where + "." + key + " must be an integer");
  const auto v = j[key].get<std::int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) return fail(where + "." + key + " is out of range");
  return static_cast<std::int32_t>(v);
}

Result<std::uint32_t> read_u32(const Json& j, const char* key, const std::string& where) {
  if (!j.is_object() || !j.contains(key) || !j[key].is_number_integer())
    return fail(where + "." + key + " must be an unsigned integer");
  const auto v = j[key].get<std::int64_t>();
  // Reading into a signed type lets -1 be seen as negative here, where a direct unsigned read
  // would turn it into a large size.
  if (v < 0 || v > UINT32_MAX) return fail(where + "." + key + " is out of range");
  return static_cast<std::uint32_t>(v);
}

Result<PhysicalPosition> read_position(const Json& j, const std::string& where) {
  auto x = read_i32(j, "x", where);
  if (!x) return std::unexpected(x.error());
  auto y = read_i32(j, "y", where);
  if (!y) return std::unexpected(y.error());
  return PhysicalPosition{*x, *y};
}

Result<PhysicalSize> read_size(const Json& j, const std::string& where) {
  auto w = read_u32(j, "width", where);
  if (!w) return std::unexpected(w.error());
  auto h = read_u32(j, "height", where);
  if (!h) return std::unexpected(h.error());
  return PhysicalSize{*w, *h};
}

// Both parts are required. A missing one becomes a JSON null, which the inner reader refuses, so
// an empty workArea on the first monitor fails with "monitors[0].workArea.position.x must be an
// integer".
Result<PhysicalRect> read_rect(const Json& j, const std::string& where) {
  if (!j.is_object()) return fail(where + " must be an object");
  auto p = read_position(j.value("position", Json()), where + ".position");
  if (!p) return std::unexpected(p.error());
  auto s = read_size(j.value("size", Json()), where + ".size");
  if (!s) return std::unexpected(s.error());
  return PhysicalRect{*p, *s};
}

Result<MonitorInfo> read_monitor(const Json& j, const std::string& where) {
  if (!j.is_object()) return fail(where + " must be an object");
  MonitorInfo m = default_monitor();
  if (j.contains("name")) {
    if (j["name"].is_null()) m.name.reset();
    else if (j["name"].is_string()) m.name = j["name"].get<std::string>();
    else return fail(where + ".name must be a text or null");
  }
  if (j.contains("position")) {
    auto p = read_position(j["position"], where + ".position");
    if (!p) return std::unexpected(p.error());
    m.bounds.position = *p;
  }
  if (j.contains("size")) {
    auto s = read_size(j["size"], where + ".size");
    if (!s) return std::unexpected(s.error());
    m.bounds.size = *s;
  }
  // Has to come after position and size and before workArea. A monitor given only a size of 2560 x
  // 1440 thus gets all of it as work area; the default's 1040 height is dropped even when no key
  // is given.
  m.work_area = m.bounds;
  if (j.contains("workArea")) {
    auto r = read_rect(j["workArea"], where + ".workArea");
    if (!r) return std::unexpected(r.error());
    m.work_area = *r;
  }
  if (j.contains("scaleFactor")) {
    // Zero and negative factors are refused. A whole number such as 2 is accepted and read as 2.0.
    if (!j["scaleFactor"].is_number() || j["scaleFactor"].get<double>() <= 0)
      return fail(where + ".scaleFactor must be a positive number");
    m.scale_factor = j["scaleFactor"].get<double>();
  }
  return m;
}

// One item that isn't a text refuses the whole list; an empty list is valid.
Result<std::vector<std::string>> read_text_list(const Json& j, const char* key) {
  if (!j.is_array()) return fail(std::string(key) + " must be a list of texts");
  std::vector<std::string> out;
  for (const auto& item : j) {
    if (!item.is_string()) return fail(std::string(key) + " must be a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

// The key must be present: callers check contains() first. The same holds for read_text.
Result<bool> read_bool(const Json& j, const char* key) {
  if (!j[key].is_boolean()) return fail(std::string(key) + " must be true or false");
  return j[key].get<bool>();
}

Result<std::string> read_text(const Json& j, const char* key) {
  if (!j[key].is_string()) return fail(std::string(key) + " must be a text");
  return j[key].get<std::string>();
}

}  // namespace

std::string_view known_folder_name(KnownFolder folder) {
  for (const auto& [f, name] : kFolderNames)
    if (f == folder) return name;
  // Reached when the folder has no row in the table.
  return "";
}

MachineDescription MachineDescription::defaults() {
  MachineDescription m;
  m.monitors = {default_monitor()};
  m.env["LOCALAPPDATA"] = "C:\\Users\\user\\AppData\\Local";
  for (const auto& [folder, name] : kFolderNames)
    m.known_folders[folder] = "C:\\Users\\user\\" + std::string(name);
  m.known_folders[KnownFolder::Profile] = "C:\\Users\\user";
  m.known_folders[KnownFolder::LocalAppData] = "C:\\Users\\user\\AppData\\Local";
  m.known_folders[KnownFolder::RoamingAppData] = "C:\\Users\\user\\AppData\\Roaming";
  m.known_folders[KnownFolder::Public] = "C:\\Users\\Public";
  m.known_folders[KnownFolder::Templates] =
      "C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Templates";
  return m;
}

Result<MachineDescription> MachineDescription::from_json(const Json& j) {
  if (!j.is_object()) return fail("the machine description must be a JSON object");
  MachineDescription m = defaults();
  static const std::array<std::string_view, 13> kKeys{
      "monitors", "cursor", "theme", "highContrast", "darkModeSupported", "webviewRuntime", "env",
      "knownFolders", "tempDir", "exeDir", "cwd", "folders", "unwritable"};
  // Refuses a misspelt top-level key, which would otherwise leave the default in place unnoticed.
  // A key handled below must also be listed in kKeys or it's rejected here.
  for (const auto& [key, value] : j.items())
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end())
      return fail("unknown machine key " + key);

  if (j.contains("monitors")) {
    if (!j["monitors"].is_array() || j["monitors"].empty())
      return fail("monitors must be a non-empty list");
    // The given list replaces the default monitor. As an empty list was refused above, a
    // description always ends up with at least one monitor.
    m.monitors.clear();
    for (std::size_t i = 0; i < j["monitors"].size(); ++i) {
      auto mon = read_monitor(j["monitors"][i], "monitors[" + std::to_string(i) + "]");
      if (!mon) return std::unexpected(mon.error());
      m.monitors.push_back(*mon);
    }
  }
  if (j.contains("cursor")) {
    const Json& c = j["cursor"];
    if (!c.is_object() || !c.value("x", Json()).is_number() || !c.value("y", Json()).is_number())
      return fail("cursor must be an object with numbers x and y");
    m.cursor = {c["x"].get<double>(), c["y"].get<double>()};
  }
  if (j.contains("theme")) {
    auto t = read_text(j, "theme");
    // The test for an error comes first, so `*t` is read only when there is a text. A value of the
    // wrong type gets this same message.
    if (!t || (*t != "light" && *t != "dark")) return fail("theme must be \"light\" or \"dark\"");
    m.dark_theme = *t == "dark";
  }
  if (j.contains("highContrast")) {
    auto b = read_bool(j, "highContrast");
    if (!b) return std::unexpected(b.error());
    m.high_contrast = *b;
  }
  if (j.contains("darkModeSupported")) {
    auto b = read_bool(j, "darkModeSupported");
    if (!b) return std::unexpected(b.error());
    m.dark_mode_supported = *b;
  }
  if (j.contains("webviewRuntime")) {
    if (j["webviewRuntime"].is_null()) m.webview_runtime.reset();
    else if (j["webviewRuntime"].is_string()) m.webview_runtime = j["webviewRuntime"].get<std::string>();
    else return fail("webviewRuntime must be a version text or null");
  }
  if (j.contains("env")) {
    if (!j["env"].is_object()) return fail("env must be an object of texts");
    // The given variables replace the whole environment: LOCALAPPDATA is gone unless the JSON
    // lists it. knownFolders below works the other way and changes only the folders it names.
    m.env.clear();
    for (const auto& [name, value] : j["env"].items()) {
      if (!value.is_string()) return fail("env." + name + " must be a text");
      m.env[name] = value.get<std::string>();
    }
  }
  if (j.contains("knownFolders")) {
    if (!j["knownFolders"].is_object()) return fail("knownFolders must be an object");
    for (const auto& [name, value] : j["knownFolders"].items()) {
      auto it = std::find_if(kFolderNames.begin(), kFolderNames.end(),
                             [&](const auto& p) { return p.second == name; });
      if (it == kFolderNames.end()) return fail("unknown known folder " + name);
      // Null keeps the folder's entry but leaves it without a path.
      if (value.is_null()) m.known_folders[it->first].reset();
      else if (value.is_string()) m.known_folders[it->first] = value.get<std::string>();
      else return fail("knownFolders." + name + " must be a path or null");
    }
  }
  // Pairs each key with the field it fills, so both share one check. The first entry spells out
  // std::pair because the element type is deduced from it.
  for (auto [key, field] : {std::pair{"tempDir", &m.temp_dir}, {"exeDir", &m.exe_dir}}) {
    if (!j.contains(key)) continue;
    auto t = read_text(j, key);
    if (!t) return std::unexpected(t.error());
    *field = *t;
  }
  if (j.contains("cwd")) {
    if (j["cwd"].is_null()) m.cwd.reset();
    else if (j["cwd"].is_string()) m.cwd = j["cwd"].get<std::string>();
    else return fail("cwd must be a path or null");
  }
  // A given list replaces the field's contents, and an absent key leaves the field as it was.
  for (auto [key, field] : {std::pair{"folders", &m.folders}, {"unwritable", &m.unwritable}}) {
    if (!j.contains(key)) continue;
    auto list = read_text_list(j[key], key);
    if (!list) return std::unexpected(list.error());
    *field = *list;
  }
  return m;
}

}  // namespace orlith::headless
