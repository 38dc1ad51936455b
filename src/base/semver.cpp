/*
 * Splits version text into its parts and orders versions by precedence. parse() cuts from the
 * right, build first, then pre-release, and reads what is left as three numbers; the first error
 * ends it. The checks made there are what compare_precedence() later leans on, since it compares
 * numeric identifiers as strings. to_string() rebuilds the exact text that parse() accepted.
 */
#include "base/semver.hpp"

#include <algorithm>
#include <charconv>

namespace orlith {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// from_chars reports overflow, so 18446744073709551616 fails as too large instead of wrapping. '0'
// passes and '01' does not.
Result<std::uint64_t> parse_numeric(std::string_view s, std::string_view what) {
  if (!is_digits(s)) return fail("invalid semantic version: " + std::string(what) + " is not a number");
  if (s.size() > 1 && s[0] == '0')
    return fail("invalid semantic version: " + std::string(what) + " has a leading zero");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size())
    return fail("invalid semantic version: " + std::string(what) + " is too large");
  return value;
}

Result<std::vector<std::string>> parse_identifiers(std::string_view s, bool numeric_rules) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    // A trailing dot sets start to s.size(), where substr still yields an empty view, so 'a.' and
    // an empty list are both refused as empty identifiers.
    const std::size_t dot = s.find('.', start);
    const std::string_view id = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char))
      return fail("invalid semantic version: empty or invalid identifier");
    if (numeric_rules && is_digits(id) && id.size() > 1 && id[0] == '0')
      return fail("invalid semantic version: numeric pre-release identifier has a leading zero");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += '.';
    out += ids[i];
  }
  return out;
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool a_num = is_digits(a), b_num = is_digits(b);
  if (a_num && b_num) {
    // Without leading zeros the longer number is the larger, so '9' sorts below '10' and no
    // identifier is too long to compare.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (a_num != b_num) return a_num ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // '+' is cut before '-' because build metadata may hold hyphens: in '1.0.0+a-b' the '-' must not
  // start a pre-release.
  if (const auto plus = core.find('+'); plus != std::string_view::npos) {
    auto build = parse_identifiers(core.substr(plus + 1), false);
    if (!build) return std::unexpected(build.error());
    v.build = std::move(*build);
    core = core.substr(0, plus);
  }
  // The first '-' splits, so '1.0.0-a-b' has the single identifier 'a-b'.
  if (const auto dash = core.find('-'); dash != std::string_view::npos) {
    auto pre = parse_identifiers(core.substr(dash + 1), true);
    if (!pre) return std::unexpected(pre.error());
    v.pre_release = std::move(*pre);
    core = core.substr(0, dash);
  }
  const auto first = core.find('.');
  const auto second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos || core.find('.', second + 1) != std::string_view::npos)
    return fail("invalid semantic version: expected MAJOR.MINOR.PATCH");
  auto major = parse_numeric(core.substr(0, first), "major");
  if (!major) return std::unexpected(major.error());
  auto minor = parse_numeric(core.substr(first + 1, second - first - 1), "minor");
  if (!minor) return std::unexpected(minor.error());
  auto patch = parse_numeric(core.substr(second + 1), "patch");
  if (!patch) return std::unexpected(patch.error());
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre_release.empty()) out += "-" + join(pre_release);
  if (!build.empty()) out += "+" + join(build);
  return out;
}

// Zero does not imply operator==, which also compares the build.
int compare_precedence(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}})
    if (x != y) return x < y ? -1 : 1;
  // A release ranks above its own pre-releases: 1.0.0 comes after 1.0.0-rc.
  if (a.pre_release.empty() || b.pre_release.empty()) {
    if (a.pre_release.empty() == b.pre_release.empty()) return 0;
    return a.pre_release.empty() ? 1 : -1;
  }
  const std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const int c = compare_identifier(a.pre_release[i], b.pre_release[i])) return c;
  // With all shared identifiers equal the shorter list is lower: 1.0.0-alpha comes before
  // 1.0.0-alpha.1.
  if (a.pre_release.size() == b.pre_release.size()) return 0;
  return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace orlith
