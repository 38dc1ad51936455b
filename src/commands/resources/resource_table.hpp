#pragma once
// The handles by which pages hold native objects: a table per web view, per window and for the
// application, each behind its own lock. Ids are random 32-bit values, unique within a table.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith {

using ResourceId = std::uint32_t;

// How many objects one table holds at most: a page that never closes what it asks for cannot
// grow the shell without end.
inline constexpr std::size_t kMaxResourcesPerTable = 65536;
// Why an object could not be added.
extern const std::string_view kTooManyResourcesError;

// A native object a page may hold. `close` runs when the object leaves a table through the
// resources family's close (for images and menus it only lets go of the table's hold).
class Resource {
 public:
  virtual ~Resource() = default;
  virtual void close() {}
};

// Draws random ids; the OS source in the product, a seeded one in tests.
using ResourceIdSource = std::function<ResourceId()>;

class ResourceTable {
 public:
  explicit ResourceTable(ResourceIdSource ids) : m_ids(std::move(ids)) {}

  // Fails with kTooManyResourcesError when the table is full.
  Result<ResourceId> add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId id) const;
  // The object under `id` when it is a T; null for an unknown id or another kind.
  template <class T>
  std::shared_ptr<T> get_as(ResourceId id) const {
    return std::dynamic_pointer_cast<T>(get(id));
  }
  // Removes the id and runs the object's close step; false when the table has no such id.
  bool close(ResourceId id);
  void clear();
  std::size_t size() const;

 private:
  ResourceIdSource m_ids;
  mutable std::mutex m_mutex;
  std::map<ResourceId, std::shared_ptr<Resource>> m_resources;
};

// "The resource id " + rid + " is invalid."
std::string invalid_resource_id_message(ResourceId id);

// Every table of the application: created on first use per web view and per window.
class ResourceTables {
 public:
  explicit ResourceTables(ResourceIdSource ids);

  ResourceTable& for_webview(const std::string& label);
  ResourceTable& for_window(const std::string& label);
  ResourceTable& for_app() { return m_app; }
  // Closes `id` from the web view's table, else its window's, else the application's,
  // one table at a time.
  bool close(ResourceId id, const std::string& webview_label, const std::string& window_label);
  // At exit: the application's table, each window's, then each web view's.
  void clear_all();

 private:
  ResourceIdSource m_ids;
  std::mutex m_mutex;  // guards the maps, not the tables
  ResourceTable m_app;
  std::map<std::string, std::unique_ptr<ResourceTable>> m_webviews;
  std::map<std::string, std::unique_ptr<ResourceTable>> m_windows;
};

}  // namespace orlith
