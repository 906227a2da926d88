#pragma once

// A techno type named by its category and registered id.

#include <string>
#include <string_view>

#include "rules/object_type/category.h"

namespace rules::superweapon_type {

struct TechnoTypeReference {
  object_type::ObjectCategory category = object_type::ObjectCategory::Infantry;
  std::string id;

  static constexpr std::string_view kSavedName = "TechnoTypeReference";
  template <class V>
  void fields(V& v) {
    v.field("category", category);
    v.field("id", id);
  }
  friend bool operator==(const TechnoTypeReference&, const TechnoTypeReference&) = default;
};

}  // namespace rules::superweapon_type
