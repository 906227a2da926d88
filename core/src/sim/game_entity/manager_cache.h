#pragma once

// The layout describer's stand-in for the entity record's six historical
// elements (the five manager states and the bomb): while the
// historical-layout flag is clear they keep their places in the layout
// description as empty marker records and write or read nothing.

#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::game_entity::manager_cache {

struct ManagerCache {
  friend bool operator==(ManagerCache, ManagerCache) = default;

  static constexpr std::string_view kSavedName = "ManagerCache";
  template <class V>
  void fields(V&) {}
};

// A historical element: the member itself while the flag is set; otherwise
// the marker for the describer and nothing for every other visitor.
template <class V, class T>
void historical_field(V& v, std::string_view name, T& member, bool historical) {
  if (historical) {
    v.field(name, member);
  } else if constexpr (V::kKind == util::save_codec::VisitKind::Describe) {
    ManagerCache marker;
    v.field(name, marker);
  }
}

}  // namespace sim::game_entity::manager_cache
