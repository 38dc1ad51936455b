#pragma once
// Turns what a page asked for into menu objects: new objects from their requests, existing ones
// from the calling web view's resource table. Nothing is registered while building, so a call
// that fails half-way leaves no trace; `handlers` lists what to register once it has succeeded.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "commands/menu/item_forms.hpp"
#include "commands/menu/menu_object.hpp"
#include "commands/resources/resource_table.hpp"

namespace orlith {

class MenuBuilder {
 public:
  explicit MenuBuilder(const ResourceTable& table) : m_table(table) {}

  // One object for `request`; its items are built first, in order.
  Result<std::shared_ptr<MenuObject>> build(const NewItemRequest& request);
  // One object per request, in list order.
  Result<std::vector<std::shared_ptr<MenuObject>>> build_items(const std::vector<ItemRequest>& requests);

  // (menu id, callback id) of every built object that came with a handler, in build order.
  const std::vector<std::pair<std::string, std::uint32_t>>& handlers() const { return m_handlers; }

 private:
  Result<std::shared_ptr<MenuObject>> existing(const ExistingItemRequest& request) const;

  const ResourceTable& m_table;
  std::vector<std::pair<std::string, std::uint32_t>> m_handlers;
};

// Looks up a menu object of `kind`; the error is the invalid-resource-id text.
Result<std::shared_ptr<MenuObject>> find_menu_object(const ResourceTable& table, ResourceId rid,
                                                     MenuKind kind);

}  // namespace orlith
