/*
 * Keeps shared native objects under drawn ids and hands out one table per label. A table's lock
 * covers only its map, and the lock in ResourceTables only the label maps; an object's close step
 * runs after both are released. Tables are never taken out of the label maps, so a returned
 * reference lasts as long as its ResourceTables.
 */
#include "commands/resources/resource_table.hpp"

#include <vector>

namespace orlith {

const std::string_view kTooManyResourcesError =
    "too many native objects are held by this page; close some before asking for more";

Result<ResourceId> ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(m_mutex);
  if (m_resources.size() >= kMaxResourcesPerTable) return fail(std::string(kTooManyResourcesError));
  // A drawn id may be taken already. The size limit above leaves most 32-bit ids free, so drawing
  // again finds one.
  ResourceId id = m_ids();
  while (m_resources.contains(id)) id = m_ids();
  m_resources.emplace(id, std::move(resource));
  return id;
}

// The caller shares ownership, so the object survives a `close` of its id on another thread.
std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  std::lock_guard lock(m_mutex);
  auto it = m_resources.find(id);
  return it == m_resources.end() ? nullptr : it->second;
}

bool ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> resource;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_resources.find(id);
    if (it == m_resources.end()) return false;
    // Taken out under the lock, so of two threads closing one id only one runs the close step.
    resource = std::move(it->second);
    m_resources.erase(it);
  }
  resource->close();
  return true;
}

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<Resource>> taken;
  {
    std::lock_guard lock(m_mutex);
    // Objects added from here on land in the emptied map and are not closed by this call.
    taken.swap(m_resources);
  }
  for (auto& [id, resource] : taken) resource->close();
}

std::size_t ResourceTable::size() const {
  std::lock_guard lock(m_mutex);
  return m_resources.size();
}

std::string invalid_resource_id_message(ResourceId id) {
  return "The resource id " + std::to_string(id) + " is invalid.";
}

ResourceTables::ResourceTables(ResourceIdSource ids) : m_ids(ids), m_app(ids) {}

ResourceTable& ResourceTables::for_webview(const std::string& label) {
  std::lock_guard lock(m_mutex);
  // A new label starts as a null pointer and is filled under the same lock, so concurrent callers
  // get one table.
  auto& table = m_webviews[label];
  if (!table) table = std::make_unique<ResourceTable>(m_ids);
  return *table;
}

ResourceTable& ResourceTables::for_window(const std::string& label) {
  std::lock_guard lock(m_mutex);
  auto& table = m_windows[label];
  if (!table) table = std::make_unique<ResourceTable>(m_ids);
  return *table;
}

bool ResourceTables::close(ResourceId id, const std::string& webview_label,
                           const std::string& window_label) {
  // An id may occur in several tables; `||` stops at the first that held it.
  return for_webview(webview_label).close(id) || for_window(window_label).close(id) ||
         m_app.close(id);
}

void ResourceTables::clear_all() {
  m_app.clear();
  std::vector<ResourceTable*> windows, webviews;
  {
    std::lock_guard lock(m_mutex);
    for (auto& [label, table] : m_windows) windows.push_back(table.get());
    for (auto& [label, table] : m_webviews) webviews.push_back(table.get());
  }
  for (auto* table : windows) table->clear();
  for (auto* table : webviews) table->clear();
}

}  // namespace orlith
