#pragma once
// Whether two JSON values are the same in every respect the shell can observe: kinds (a signed
// and an unsigned 5 are not the same), member order, string bytes, and floats bit for bit. The
// library's own == compares numbers across kinds. Header-only: the fuzz targets use it too.
#include <cstring>

#include "base/json.hpp"

namespace orlith::test {

inline bool identical_json(const Json& a, const Json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      const auto& left = a.get_ref<const Json::object_t&>();
      const auto& right = b.get_ref<const Json::object_t&>();
      if (left.size() != right.size()) return false;
      for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r)
        if (l->first != r->first || !identical_json(l->second, r->second)) return false;
      return true;
    }
    case Json::value_t::array: {
      const auto& left = a.get_ref<const Json::array_t&>();
      const auto& right = b.get_ref<const Json::array_t&>();
      if (left.size() != right.size()) return false;
      for (std::size_t i = 0; i < left.size(); ++i)
        if (!identical_json(left[i], right[i])) return false;
      return true;
    }
    case Json::value_t::number_float: {
      const double left = a.get<double>();
      const double right = b.get<double>();
      return std::memcmp(&left, &right, sizeof left) == 0;
    }
    default: return a == b;
  }
}

}  // namespace orlith::test
