#pragma once

// A bomb planted on an object: who planted it, its fuse and what it sets off.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sim/intern/intern.h"

namespace sim::bomb {

struct Bomb {
  std::optional<std::uint64_t> planter;
  intern::InternedId planter_house;
  std::int32_t start_frame = 0;
  // The frame after which the fuse has run out.
  std::int32_t end_frame = 0;
  std::optional<std::string> ticking_sound;
  // Bit i: the house at position i of the house order has seen the bomb.
  std::uint64_t seen_by = 0;
  std::optional<intern::InternedId> weapon;
  // No fuse: goes off only when the carrier dies.
  bool death_bomb = false;

  friend bool operator==(const Bomb&, const Bomb&) = default;

  static constexpr std::string_view kSavedName = "Bomb";
  template <class V>
  void fields(V& v) {
    v.field("planter", planter);
    v.field("planter_house", planter_house);
    v.field("start_frame", start_frame);
    v.field("end_frame", end_frame);
    v.field("ticking_sound", ticking_sound);
    v.field("seen_by", seen_by);
    v.field("weapon", weapon);
    v.field("death_bomb", death_bomb);
  }
};

// The planted bombs, keyed by the id of the object that carries each.
using BombList = std::map<std::uint64_t, Bomb>;

}  // namespace sim::bomb
