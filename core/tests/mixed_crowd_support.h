#pragma once

// A mixed crowd on the gapped wall field of a frame match: tanks and hover
// units ordered across the field, walkers ordered between cells, and
// jump-jet and flying units standing by, with parts a running game gives
// some of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "frame_match_support.h"
#include "wall_field_support.h"

namespace mixed_crowd {

using frame_match::Cell;
using frame_match::Match;
using rules::locomotor_type::LocomotorKind;

struct Mover {
  std::uint64_t id;
  LocomotorKind kind;
  Cell from;
  std::optional<Cell> to;
};

inline std::vector<Mover> crowd() {
  std::vector<Mover> crowd;
  std::uint64_t id = 40;
  // Column 6 holds the wall down to row 9.
  for (int x : {0, 1, 2, 3, 4, 5, 7, 8}) {
    crowd.push_back({id++, LocomotorKind::Drive, {x, 0}, Cell{11 - x, 11}});
    crowd.push_back({id++, LocomotorKind::Walk, {x, 2}, Cell{11 - x, 10}});
  }
  for (int i = 0; i < 6; ++i) crowd.push_back({id++, LocomotorKind::Hover, {i, 10}, Cell{9, i}});
  for (int i = 0; i < 4; ++i) crowd.push_back({id++, LocomotorKind::Jumpjet, {10, 4 + i}, std::nullopt});
  for (int i = 0; i < 4; ++i) crowd.push_back({id++, LocomotorKind::Fly, {11, 4 + i}, std::nullopt});
  // Ids whose low byte orders them apart from their numbers.
  crowd.push_back({256, LocomotorKind::Drive, {5, 6}, Cell{0, 5}});
  crowd.push_back({513, LocomotorKind::Walk, {7, 7}, Cell{1, 6}});
  return crowd;
}

// The crowd's types beside the match's own.
inline void add_types(Match& match) {
  wall_field::add_type(match.rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
}

// The crowd placed, on the logic list, and its orders given.
inline void start(Match& match) {
  add_types(match);
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  for (const Mover& m : crowd()) {
    if (m.kind == LocomotorKind::Walk) {
      wall_field::add_infantry(match.world, inputs, match.movement, m.id, m.from, "TROOPER", 100, true);
    } else {
      auto& e = wall_field::add_vehicle(match.world, inputs, match.movement, m.id, m.from, "ROVER", 300, m.kind);
      if (m.kind == LocomotorKind::Hover) e.seldom->object_group = static_cast<std::int32_t>(m.id % 10);
      if (m.kind == LocomotorKind::Fly) e.category = sim::entity_store::EntityCategory::Aircraft;
    }
    match.world.logic.join(m.id);
  }
  for (const Mover& m : crowd()) {
    if (!m.to) continue;
    if (m.kind == LocomotorKind::Walk) {
      auto taken = wall_field::order_infantry(match.world, inputs, match.movement, m.id, *m.to);
      ASSERT_TRUE(taken) << m.id << ": " << taken.error().message();
    } else {
      ASSERT_TRUE(match.order(*m.to, m.id)) << m.id;
    }
  }
}

// How many of the crowd's ordered movers left their cells.
inline int moved(const Match& match) {
  int count = 0;
  for (const Mover& m : crowd()) count += m.to && match.cell(m.id) != m.from ? 1 : 0;
  return count;
}

}  // namespace mixed_crowd
