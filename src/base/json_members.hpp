#pragma once
// Appending a member to an order-keeping object without copying the members it holds. Its
// members are pairs with a const key, which cannot be moved, so when its buffer grows the vector
// copies every member, values included: an object whose earlier member holds a 64 MiB string
// would copy that string once more. Here the buffer grows by hand, keys copied (they are short)
// and values moved.
#include <string>
#include <utility>

#include "base/json.hpp"

namespace orlith {

// Appends `key` with `value` (the caller knows the key is new) and returns the new member's value.
inline Json& append_new_member(Json::object_t& members, std::string key, Json value) {
  if (members.size() == members.capacity()) {
    Json::object_t grown;
    grown.reserve(members.empty() ? 4 : members.size() * 2);
    for (auto& member : members) grown.emplace_back(member.first, std::move(member.second));
    members.swap(grown);
  }
  members.emplace_back(std::move(key), std::move(value));
  return members.back().second;
}

}  // namespace orlith
