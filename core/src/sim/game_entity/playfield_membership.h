#pragma once

// Whether an object has entered the playfield.

#include <string_view>

#include "util/save_codec/forms.h"

namespace sim::world::playfield_membership {

struct PlayfieldMembership {
  bool value = false;
  friend bool operator==(PlayfieldMembership, PlayfieldMembership) = default;
};

}  // namespace sim::world::playfield_membership

// Saved as its truth value.
template <>
struct util::save_codec::NewtypeForm<sim::world::playfield_membership::PlayfieldMembership> {
  static constexpr std::string_view kName = "PlayfieldMembership";
  using Inner = bool;
  static Inner get(const sim::world::playfield_membership::PlayfieldMembership& v) { return v.value; }
  static void set(sim::world::playfield_membership::PlayfieldMembership& v, Inner inner) { v.value = inner; }
};
