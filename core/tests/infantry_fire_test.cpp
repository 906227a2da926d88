/*
 * Checks how infantry fire picks its discharge frame and its action number, and how the firing
 * latch is kept. One table drives both lookups with the same sequence set, weapon slot and
 * posture, which shows where their fallbacks part ways. The latch test then swaps the mission leaf
 * of a single object to compare reading and writing on infantry and on a building.
 */
#include "sim/combat/infantry_fire.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rules/animation_sequence.h"
#include "rules/infantry_sequence.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/mission/leaf.h"

namespace {

using rules::infantry_sequence::SequenceKind;
using sim::combat::infantry_fire::infantry_fire_action;
using sim::combat::infantry_fire::infantry_fire_frame;

// A kind counts as present through its frame count, so 4 stands for any positive number here.
rules::animation_sequence::SequenceSet set_with(std::initializer_list<SequenceKind> kinds) {
  rules::animation_sequence::SequenceSet set;
  for (SequenceKind kind : kinds) set.sequences[kind].count = 4;
  return set;
}

TEST(InfantryFireTest, FireFramesAndActionsOfEachPostureAndWeapon) {
  rules::object_type::ObjectType type;
  type.infantry_art.discharge_frames = {2, 3, 5, 7};  // FireUp, FireProne, SecondaryFire, SecondaryProne
  const auto both = set_with({SequenceKind::SecondaryFire, SequenceKind::SecondaryProne});
  const auto upright_only = set_with({SequenceKind::SecondaryFire});
  auto empty_prone = both;
  // The entry stays in the set but has no frames, and must be treated like a missing one.
  empty_prone.sequences[SequenceKind::SecondaryProne].count = 0;
  const rules::animation_sequence::SequenceSet none;
  struct Case {
    std::string name;
    const rules::animation_sequence::SequenceSet* set;
    std::uint32_t slot;
    bool prone;
    bool deployed;
    std::int32_t frame;
    std::int32_t action;
  };
  // Frame and action fall back separately. Prone in slot 1 with only the upright secondary gives
  // frame 3, the FireProne entry, but action 40, the upright secondary action.
  for (const Case& c : {
           Case{"primary upright", &both, 0, false, false, 2, 4},
           Case{"primary prone", &both, 0, true, false, 3, 8},
           Case{"secondary upright", &both, 1, false, false, 5, 40},
           Case{"secondary prone", &both, 1, true, false, 7, 41},
           Case{"prone, only the upright secondary", &upright_only, 1, true, false, 3, 40},
           Case{"prone, a secondary prone without frames", &empty_prone, 1, true, false, 3, 40},
           Case{"prone, no secondary sequences", &none, 1, true, false, 3, 8},
           Case{"upright, no secondary sequences", &none, 1, false, false, 2, 4},
           Case{"no set at all", nullptr, 1, true, false, 3, 8},
           Case{"deployed", &both, 1, false, true, 5, 29},
       }) {
    EXPECT_EQ(infantry_fire_frame(type, c.set, c.slot, c.prone), c.frame) << c.name;
    EXPECT_EQ(infantry_fire_action(c.set, c.slot, c.prone, c.deployed), c.action) << c.name;
  }
}

TEST(InfantryFireTest, TheLatchLivesInEveryFootLeafAndABuildingLeafHasNone) {
  sim::game_entity::GameEntity object;
  object.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
  EXPECT_FALSE(sim::combat::infantry_fire::foot_firing_sequence_latch(object));
  sim::combat::infantry_fire::set_foot_firing_sequence(object, true);
  EXPECT_TRUE(sim::combat::infantry_fire::foot_firing_sequence_latch(object));
  // The leaf holds the latch as a number, so true is stored as 1.
  EXPECT_EQ(std::get<sim::mission::leaf::InfantryMissionLeaf>(object.mission_leaf).firing_sequence_latch, 1);
  object.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
  EXPECT_FALSE(sim::combat::infantry_fire::foot_firing_sequence_latch(object));
  // Reading a building's latch quietly gives false, but writing it must die, even when the value
  // written is false.
  EXPECT_DEATH(sim::combat::infantry_fire::set_foot_firing_sequence(object, false),
               "Foot firing writer used for a Building");
}

}  // namespace
