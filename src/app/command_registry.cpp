/*
 * Keeps the command families in one fixed order and serves lookups and page scripts from that
 * list. The order is enforced when a family is added, so the other methods simply walk the vector.
 */
#include "app/command_registry.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace orlith {
namespace {

// Gives the place of a name in kBuiltinFamilyOrder, or -1 if it is not listed.
std::ptrdiff_t rank(std::string_view name) {
  const auto* begin = std::begin(kBuiltinFamilyOrder);
  const auto* end = std::end(kBuiltinFamilyOrder);
  const auto* it = std::find(begin, end, name);
  return it == end ? -1 : it - begin;
}

}  // namespace

Result<void> CommandRegistry::add(std::unique_ptr<CommandFamily> family) {
  const auto position = rank(family->name());
  if (position < 0) return fail("unknown command family " + std::string(family->name()));
  // Comparing with the last family suffices because the list is already rising. After "window"
  // (2), "event" (1) and a second "window" (2) are refused, while "app" (4) is accepted although
  // "webview" (3) was left out.
  if (!m_families.empty() && rank(m_families.back()->name()) >= position)
    return fail("command family " + std::string(family->name()) + " registered out of order");
  m_families.push_back(std::move(family));
  return {};
}

Result<void> CommandRegistry::initialise_all() {
  // Families initialised before a failure stay as they are; nothing is undone here.
  for (auto& family : m_families)
    if (auto ok = family->initialise(); !ok) return ok;
  return {};
}

CommandFamily* CommandRegistry::find_family(std::string_view name) const {
  for (const auto& family : m_families)
    if (family->name() == name) return family.get();
  return nullptr;
}

std::vector<std::string> CommandRegistry::page_scripts() const {
  std::vector<std::string> scripts;
  // Families without a script add nothing, so positions here need not match those in m_families.
  for (const auto& family : m_families)
    if (auto script = family->page_script()) scripts.push_back(std::move(*script));
  return scripts;
}

}  // namespace orlith
