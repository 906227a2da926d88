/*
 * Pins down what a newly built GameEntity holds for its category and how its accessors and writers
 * behave after that. Where a test needs an entity it takes one from make, changes the part in
 * question and reads the result back. Several accessors answer for a missing part with its default
 * and do not create it, while the writers do create it, and some of them also set names_unread.
 * Experience, multipliers and speed fractions are compared as IEEE 754 bit patterns, so the
 * expectations are exact and depend on no rounding.
 */
#include "sim/game_entity/game_entity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/game_entity/combat/veterancy.h"
#include "util/native_x87/masked.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::timer::CdTimer;

constexpr InternedId kOwner{3};
constexpr InternedId kType{9};

// Fixes the constructor arguments apart from the three that tests vary. The defaults test reads
// several of them back: 7 as the native unique id, 6 as the sight range, 0xBEEF as the random
// word, and the frame as the start of the timers.
GameEntity make(EntityCategory category, std::uint16_t veterancy = 0, std::uint32_t frame = 500) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, kOwner, 300, kType, category, veterancy,
                                                        6, false, frame, 0xBEEF);
}

// Only the infantry holds a sub-cell and has the infantry part; the unit stands at 128, 128 with
// neither.
TEST(GameEntity, ConstructionPlacesInfantryOnSubCellSpotTwo) {
  const GameEntity infantry = make(EntityCategory::Infantry);
  const GameEntity unit = make(EntityCategory::Unit);
  EXPECT_EQ(infantry.position.sub_x.whole(), 192);
  EXPECT_EQ(infantry.position.sub_y.whole(), 64);
  EXPECT_EQ(unit.position.sub_x.whole(), 128);
  EXPECT_EQ(unit.position.sub_y.whole(), 128);
  EXPECT_EQ(unit.position.rx, 10);
  EXPECT_EQ(unit.position.ry, 20);
  EXPECT_FALSE(unit.position.exact_z_leptons);
  EXPECT_TRUE(infantry.seldom->sub_cell.held);
  EXPECT_FALSE(unit.seldom->sub_cell.held);
  EXPECT_TRUE(infantry.infantry.has_value());
  EXPECT_FALSE(unit.infantry.has_value());
}

TEST(GameEntity, VeterancyPercentGivesTheRawExperience) {
  struct Case {
    std::uint16_t percent;
    std::uint32_t raw;
  };
  // Only whole hundreds count: 99 gives 0.0, 199 still gives 1.0 (0x3F800000), and 200 gives 2.0
  // (0x40000000). The cases sit on both sides of those steps.
  for (const Case c : {Case{0, 0}, Case{99, 0}, Case{100, 0x3F800000}, Case{199, 0x3F800000}, Case{200, 0x40000000}}) {
    const GameEntity e = make(EntityCategory::Unit, c.percent);
    EXPECT_EQ(e.veterancy.raw.bits(), c.raw) << c.percent;
    EXPECT_EQ(e.veterancy.rank_cache, -1);
  }
}

TEST(GameEntity, VeterancyRankFollowsTheMaskedCompareOfTheRawExperience) {
  using util::native_x87::MaskedX87Chop53;
  using util::native_x87::MaskedX87Ordering;
  // The rank as the masked x87 load and compare give it.
  const auto masked_rank = [](std::uint32_t raw) {
    // A bound is met only by Greater or Equal, so any other outcome of the compare falls through
    // to the lower rank.
    const auto at_least = [&](std::uint32_t bound) {
      const auto order = MaskedX87Chop53::compare(MaskedX87Chop53::load_f32(raw), MaskedX87Chop53::load_f32(bound));
      return order == MaskedX87Ordering::Greater || order == MaskedX87Ordering::Equal;
    };
    // Elite has to be asked first, since a value that reaches the elite bound reaches the veteran
    // bound too.
    if (at_least(sim::combat::veterancy::kRawElite)) return 200;
    if (at_least(sim::combat::veterancy::kRawVeteran)) return 100;
    return 0;
  };
  // Edge patterns: both zeros, subnormals, the neighbours of 1.0 and 2.0, negative values, the
  // largest finite value, infinities and NaNs of both signs.
  std::vector<std::uint32_t> raws = {0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x3F7FFFFF, 0x3F800000,
                                     0x3F800001, 0x3FFFFFFF, 0x40000000, 0x40000001, 0x7F7FFFFF, 0x7F800000,
                                     0x7F800001, 0x7FC00000, 0x7FFFFFFF, 0xBF800000, 0xC0000000, 0xFF800000,
                                     0xFF800001, 0xFFC00000, 0xFFFFFFFF, 0x80000001, 0xBF7FFFFF};
  // Adds 4096 patterns from a linear congruential sequence. The seed is fixed and unsigned
  // arithmetic wraps by definition, so each run checks the same values. Both variables are 32-bit
  // because they share one declaration.
  for (std::uint32_t bits = 0x9E3779B9u, i = 0; i < 4096; ++i) {
    bits = bits * 1664525u + 1013904223u;
    raws.push_back(bits);
  }
  GameEntity e = make(EntityCategory::Unit);
  for (const std::uint32_t raw : raws) {
    e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(raw);
    EXPECT_EQ(e.veterancy_rank_value(), masked_rank(raw)) << std::hex << raw;
  }
}

TEST(GameEntity, ConstructionDefaults) {
  const GameEntity e = make(EntityCategory::Aircraft, 0, 500);
  EXPECT_TRUE(e.lifecycle.object_alive);
  // A new entity is alive but still in limbo, with no cell marked and outside the playfield.
  EXPECT_TRUE(e.in_limbo());
  EXPECT_FALSE(e.lifecycle.cell_marked);
  EXPECT_FALSE(e.in_playfield.value);
  EXPECT_EQ(e.being_warped_out, std::optional<bool>(false));
  ASSERT_TRUE(e.seldom->disguise);
  EXPECT_FALSE(e.seldom->disguise->is_disguised());
  // The timers start at the construction frame, 500, with a length of zero.
  EXPECT_EQ(e.seldom->disguise->reveal_timer, CdTimer::started(500, 0));
  EXPECT_EQ(e.current_turret_index(), -1);
  EXPECT_EQ(e.current_weapon_number(), 0);
  EXPECT_EQ(e.object_group(), -1);
  EXPECT_EQ(e.seldom->capture_infantry_type_index, 0xFFFFFFFFu);
  EXPECT_TRUE(e.names_unread);
  // The constructor takes the facing in 256 steps and stores it in 65536: 64 * 256 = 0x4000. The
  // previous facing gets the same value.
  EXPECT_EQ(e.body_facing.current, 0x4000);
  EXPECT_EQ(e.body_facing.prev, 0x4000);
  EXPECT_EQ(e.seldom->barrel_elevation.rot_per_frame, 768);
  EXPECT_EQ(e.seldom->native_unique_id, 7);
  EXPECT_EQ(e.seldom->techno_ctor_random_word, 0xBEEF);
  EXPECT_EQ(e.seldom->initial_owner, kOwner);
  EXPECT_EQ(e.seldom->sight.range, 6);
  EXPECT_EQ(e.mission.dispatch_timer, CdTimer::started(500, 0));
  EXPECT_EQ(e.mission.current, -1);
  EXPECT_EQ(e.door.timer, CdTimer::started(500, 0));
  EXPECT_EQ(e.navigation.path_runtime.retries_left, 10u);
  // The crate multiplier starts at 1.0, whose double pattern this is, while the applied speed
  // fraction starts at 0.0.
  EXPECT_EQ(e.foot_speed.crate_multiplier(), 0x3FF0000000000000u);
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0u);
  EXPECT_FALSE(e.building.is_present());
  EXPECT_FALSE(e.seldom->type_facts.building);
  const auto* leaf = std::get_if<sim::mission::leaf::AircraftMissionLeaf>(&e.mission_leaf);
  // get_if gives null when the variant holds another leaf, so the test has to stop here before the
  // pointer is used.
  ASSERT_NE(leaf, nullptr);
  EXPECT_EQ(leaf->transition_ready_latch, 1);
  EXPECT_EQ(leaf->paradrop_passes, 5);
}

TEST(GameEntity, MissionLeafFollowsTheCategory) {
  EXPECT_TRUE(std::holds_alternative<sim::mission::leaf::UnitMissionLeaf>(make(EntityCategory::Unit).mission_leaf));
  const GameEntity infantry = make(EntityCategory::Infantry);
  // std::get throws when another leaf is held, so a wrong category fails the test at this point.
  const auto& foot = std::get<sim::mission::leaf::InfantryMissionLeaf>(infantry.mission_leaf);
  EXPECT_EQ(foot.doing, -1);
  EXPECT_EQ(foot.water_state, 2);
  const GameEntity building = make(EntityCategory::Structure, 0, 77);
  const auto& leaf = std::get<sim::mission::leaf::BuildingMissionLeaf>(building.mission_leaf);
  // The repair stage is built from the construction frame, which is why this building gets 77 and
  // not the usual 500.
  EXPECT_EQ(leaf.repair_progress, sim::stage::StageClass::constructed(77));
  EXPECT_EQ(leaf.firing_super_weapon, -1);
  EXPECT_TRUE(building.seldom->type_facts.building);
}

TEST(GameEntity, AUnitReadsTheBuildingDefaultsWithoutCreatingAPart) {
  const GameEntity e = make(EntityCategory::Unit);
  EXPECT_EQ(e.building_loss_index(), 0);
  EXPECT_EQ(e.building_upgrades().count, 0);
  EXPECT_EQ(e.building_power_health_sample(), (std::pair<bool, std::uint32_t>{false, 0}));
  EXPECT_FALSE(e.building_body_state());
  // Comes last on purpose: it shows that none of the reads above created the part.
  EXPECT_FALSE(e.building.is_present());
}

TEST(GameEntity, PassengerRoleForWritingCreatesAnEmptyRoleAndMarksNames) {
  GameEntity e = make(EntityCategory::Unit);
  // make leaves the flag set, so it is cleared first; otherwise the check below would pass without
  // the writer doing anything.
  e.names_unread = false;
  EXPECT_EQ(sim::passenger::PassengerRole::passenger_count(*e.passenger_role), 0u);
  e.passenger_role_mut();
  EXPECT_TRUE(e.passenger_role.is_present());
  EXPECT_TRUE(e.names_unread);
  // The part is now present although its value still equals the default role, so presence and
  // value have to be checked separately.
  EXPECT_EQ(*e.passenger_role, sim::passenger::PassengerRole{});
}

// A building's occupants leave by their first occurrence without moving
// the fire index, and their saved and JSON forms give back the same list.
TEST(GameEntity, BuildingOccupantsLeaveByFirstOccurrenceAndKeepTheirForms) {
  // Removing 7 from {7, 9, 7} takes the first one and leaves {9, 7} in order. Removing 4, which is
  // not in the list, changes nothing.
  sim::passenger::BuildingOccupants occupants{.ids = {7, 9, 7}, .fire_index = 2};
  occupants.remove_expired(7);
  occupants.remove_expired(4);
  EXPECT_EQ(occupants.ids, (std::vector<std::uint64_t>{9, 7}));
  EXPECT_EQ(occupants.fire_index, 2);
  EXPECT_EQ(occupants.count(), 2u);
  EXPECT_FALSE(occupants.is_empty());
  sim::passenger::PassengerRole role;
  role.occupants = occupants;
  const auto bytes = util::save_codec::serialize(role);
  ASSERT_TRUE(bytes) << bytes.error().message();
  const auto read = util::save_codec::deserialize<sim::passenger::PassengerRole>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, role);
  // No bytes left over means the reader consumed exactly what the writer produced.
  EXPECT_TRUE(read->rest.empty());
  const auto json = util::save_codec::to_json_text(occupants);
  ASSERT_TRUE(json);
  EXPECT_LT(json->find("\"ids\""), json->find("\"fire_index\""));
  EXPECT_EQ(util::save_codec::from_json_text<sim::passenger::BuildingOccupants>(*json), occupants);
}

TEST(GameEntity, ClearingALiveContactLeavesOneEmptySlot) {
  GameEntity e = make(EntityCategory::Unit);
  e.clear_live_contact_with(5);
  // With no contacts the list reads as one empty slot, not as an empty list.
  EXPECT_EQ(e.seldom->radio_contacts->slots, (std::vector<std::optional<std::uint64_t>>{std::nullopt}));
  e.seldom->radio_contacts.write().slots = {1, 5, 5};
  e.clear_live_contact_with(5);
  // The slot is emptied in place and not erased, so the others keep their positions; of the two 5s
  // only the first goes.
  EXPECT_EQ(e.seldom->radio_contacts->slots, (std::vector<std::optional<std::uint64_t>>{1, std::nullopt, 5}));
}

TEST(GameEntity, EmpAndImmobility) {
  GameEntity unit = make(EntityCategory::Unit);
  GameEntity infantry = make(EntityCategory::Infantry);
  // For the unit the argument decides: -1 means no EMP and 4 means some is left. For the infantry
  // the entity's own emp part decides, so 4 has no effect, and with 3 remaining even -1 gives
  // true.
  EXPECT_FALSE(unit.is_under_emp(-1));
  EXPECT_TRUE(unit.is_under_emp(4));
  EXPECT_FALSE(infantry.is_under_emp(4));
  infantry.emp.write().remaining = 3;
  EXPECT_TRUE(infantry.is_under_emp(-1));
  EXPECT_EQ(infantry.emp_remaining(), 3);

  GameEntity webbed = make(EntityCategory::Infantry);
  webbed.infantry->webbed = true;
  // The web value is the frame at which it ends, and that frame is already free: 599 is still
  // held, 600 is not.
  webbed.seldom->web = 600;
  EXPECT_TRUE(webbed.is_immobilized(599, -1));
  EXPECT_FALSE(webbed.is_immobilized(600, -1));
  EXPECT_FALSE(unit.is_immobilized(0, -1));
}

TEST(GameEntity, DeactivationIsAdvisedOutsideUnloadConstructionAndSelling) {
  GameEntity e = make(EntityCategory::Structure);
  EXPECT_TRUE(e.onyx_deactivation_advisable());
  // With current at -1 the queued mission decides; after that the same number is tried as the
  // current one.
  for (const std::int32_t m : {16, 18, 19}) {
    e.mission.current = -1;
    e.mission.queued = m;
    EXPECT_FALSE(e.onyx_deactivation_advisable()) << m;
    e.mission.current = m;
    EXPECT_FALSE(e.onyx_deactivation_advisable()) << m;
  }
  // The queued mission is still 19 from the loop, so this also shows that a current mission of 5
  // takes precedence over the queue.
  e.mission.current = 5;
  EXPECT_TRUE(e.onyx_deactivation_advisable());
}

TEST(GameEntity, UnlimboBarrelTargetWraps) {
  EXPECT_EQ(sim::game_entity::unlimbo_barrel_target(0), 0x4000);
  EXPECT_EQ(sim::game_entity::unlimbo_barrel_target(64), 0);
  // The result is 0x4000 less the facing times 256, kept to 16 bits. For 192 that is 16384 - 49152
  // = -32768, which wraps to 0x8000.
  EXPECT_EQ(sim::game_entity::unlimbo_barrel_target(192), 0x8000);
}

TEST(GameEntity, FirepowerPrefersTheAttachedMultiplier) {
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_EQ(e.firepower_multiplier().bits(), 0x3FF0000000000000u);
  e.seldom->crate_multipliers.write().firepower = util::native_x87::NativeF64Bits::from_bits(0x4000000000000000);
  EXPECT_EQ(e.firepower_multiplier().bits(), 0x4000000000000000u);
  // The attached value replaces the crate value and is not multiplied with it: 0.5 is expected,
  // where the product with 2.0 would be 1.0.
  e.seldom->onyx.write().attached_firepower = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000);
  EXPECT_EQ(e.firepower_multiplier().bits(), 0x3FE0000000000000u);
}

TEST(GameEntity, ExtensionAndLinkWritersCreateTheirParts) {
  GameEntity e = make(EntityCategory::Unit);
  EXPECT_FALSE(e.onyx_secret_lab_placed());
  e.mark_onyx_secret_lab_placed();
  EXPECT_TRUE(e.onyx_secret_lab_placed());
  e.set_onyx_super_weapon(kOwner, InternedId{12});
  e.retain_behind_anim(99);
  EXPECT_EQ(e.rare_links->onyx_super_weapon, (sim::secret_lab::AttachedSuper{kOwner, InternedId{12}}));
  EXPECT_EQ(e.rare_links->behind_anim, std::optional<std::uint64_t>(99));
  e.seldom->fire_particle_system.write().id = 4;
  e.release_fire_particle_system();
  EXPECT_FALSE(e.seldom->fire_particle_system->id);
  // Display is decided per owner, by membership in a set, so inserting the owner is enough to turn
  // it on.
  EXPECT_FALSE(e.shows_production_to(kOwner));
  e.seldom->onyx.write().display_production_to.insert(kOwner);
  EXPECT_TRUE(e.shows_production_to(kOwner));
  EXPECT_FALSE(e.cloak_ability_active(false));
  // The argument stays false in both calls, so the granted flag alone makes the difference.
  e.stealth_ability.granted = true;
  EXPECT_TRUE(e.cloak_ability_active(false));
}

TEST(GameEntity, UnitFollowerLinkMarksNames) {
  GameEntity e = make(EntityCategory::Unit);
  e.names_unread = false;
  e.set_unit_follower(8);
  e.set_is_unit_follower(true);
  EXPECT_TRUE(e.names_unread);
  EXPECT_EQ(e.seldom->unit_follower, std::optional<std::uint64_t>(8));
  EXPECT_TRUE(e.seldom->is_unit_follower);
}

TEST(GameEntityDeathTest, UnitFollowerOnlyOnAUnit) {
  GameEntity e = make(EntityCategory::Infantry);
  // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
  // so changing the message breaks this test.
  EXPECT_DEATH(e.set_unit_follower(8), "the unit follower link is set only on a Unit");
}

TEST(GameEntityDeathTest, MissionLeafWritersCheckTheCategory) {
  GameEntity unit = make(EntityCategory::Unit);
  // The matching writer must work; the mismatched ones below end only their child process, so
  // several can be checked in a row.
  unit.unit_mission_leaf_mut().deployed = 1;
  EXPECT_DEATH(unit.building_mission_leaf_mut(), "Building Mission leaf writer used for another category");
  EXPECT_DEATH(unit.infantry_mission_leaf_mut(), "Infantry Mission leaf writer used for another category");
  GameEntity building = make(EntityCategory::Structure);
  EXPECT_DEATH(building.aircraft_mission_leaf_mut(), "Aircraft Mission leaf writer used for another category");
  EXPECT_DEATH(building.unit_mission_leaf_mut(), "Unit Mission leaf writer used for another category");
}

TEST(GameEntity, APartEqualToItsDefaultIsHeldAsAbsent) {
  using sim::game_entity::OnyxPart;
  using util::sparse::Sparse;
  EXPECT_FALSE(Sparse<OnyxPart>::from_value(OnyxPart{}).is_present());
  OnyxPart nudged;
  // The next double after 1.0, one bit away, to show that a part with the smallest change is still
  // kept.
  nudged.attach_effects.rof_multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000001);
  EXPECT_TRUE(Sparse<OnyxPart>::from_value(nudged).is_present());
  EXPECT_FALSE(Sparse<sim::game_entity::BuildingPart>::from_value({}).is_present());
  // A structure's starting part differs from the plain default, so it stays present, unlike the
  // empty one above.
  EXPECT_TRUE(
      Sparse<sim::game_entity::BuildingPart>::from_value(sim::game_entity::BuildingPart::for_structure()).is_present());
}

TEST(GameEntity, MissionHandlerDueNeedsLifeAndARunOutTimer) {
  GameEntity e = make(EntityCategory::Unit, 0, 100);
  // The timer runs from 100 for 10 frames: at 105 five are left, at 110 it is due. A dying entity
  // gets no handler even then.
  e.mission.dispatch_timer = CdTimer::started(100, 10);
  EXPECT_FALSE(e.mission_handler_due(105));
  EXPECT_TRUE(e.mission_handler_due(110));
  e.death.dying = true;
  EXPECT_FALSE(e.mission_handler_due(110));
}

TEST(GameEntity, StorageBalesComeFromTheMinerThenTheSlaveLink) {
  GameEntity e = make(EntityCategory::Infantry);
  EXPECT_TRUE(e.storage_bales().empty());
  e.seldom->slave.write().cargo.resize(2);
  EXPECT_EQ(e.storage_bales().size(), 2u);
  // The slave cargo of 2 is still there; the result is 5 and not 7, so the miner's cargo replaces
  // it and is not added.
  e.miner.emplace().cargo.resize(5);
  EXPECT_EQ(e.storage_bales().size(), 5u);
}

TEST(GameEntity, AircraftUnlimboRestartsTheStageAndSetsTheSpeed) {
  GameEntity e = make(EntityCategory::Aircraft);
  sim::stage::StageClass stage;
  e.finish_aircraft_unlimbo(stage, 600, 600, 40);
  EXPECT_EQ(stage.value(), 0);
  EXPECT_EQ(stage.rate(), 1);
  EXPECT_EQ(stage.timer, CdTimer::started(40, 1));
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0x3FF0000000000000u);
  // The fraction is full at 600 of 600 but zero at 300 of 600: it is not scaled to a half. The
  // stage from the first call is used again.
  e.finish_aircraft_unlimbo(stage, 300, 600, 41);
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0u);
}

TEST(GameEntity, AircraftUnlimboControlByTheTypeSwitches) {
  using sim::game_entity::AircraftUnlimboType;
  struct Case {
    AircraftUnlimboType type;
    std::uint16_t veterancy;
    bool mission_only;
  };
  // The veterancy picks one of the three switches: 0 reads the first, 150 the middle one and 200
  // the last. In the second row the second field is clear and the aircraft is mission only
  // although its switches are all clear.
  const Case cases[] = {
      {AircraftUnlimboType{true, true, {false, std::nullopt, true}}, 0, false},
      {AircraftUnlimboType{true, false, {false, false, false}}, 0, true},
      // No weapon reads as a clear switch.
      {AircraftUnlimboType{true, true, {std::nullopt, true, true}}, 0, false},
      // The elite weapon's switch decides for an elite aircraft.
      {AircraftUnlimboType{true, true, {false, false, true}}, 200, true},
      {AircraftUnlimboType{true, true, {false, true, false}}, 150, true},
  };
  for (const Case& c : cases) {
    GameEntity e = make(EntityCategory::Aircraft, c.veterancy);
    e.retain_aircraft_unlimbo_control(&c.type);
    EXPECT_EQ(e.is_mission_only(), c.mission_only) << c.veterancy;
  }
  GameEntity unknown = make(EntityCategory::Aircraft);
  // Without a type the control stays off.
  unknown.retain_aircraft_unlimbo_control(nullptr);
  EXPECT_FALSE(unknown.is_mission_only());
  GameEntity unit = make(EntityCategory::Unit);
  // The same type made an aircraft mission only in the loop, so it is the category that keeps this
  // unit out.
  unit.retain_aircraft_unlimbo_control(&cases[1].type);
  EXPECT_FALSE(unit.is_mission_only());
}

TEST(GameEntity, VoxelFlagFromTheArtEntryElseTheCategory) {
  using rules::object_type::ObjectCategory;
  using sim::game_entity::object_uses_voxel;
  EXPECT_TRUE(object_uses_voxel(std::nullopt, ObjectCategory::Vehicle));
  EXPECT_TRUE(object_uses_voxel(std::nullopt, ObjectCategory::Aircraft));
  EXPECT_FALSE(object_uses_voxel(std::nullopt, ObjectCategory::Infantry));
  // An art entry that says false wins over the category; only a missing entry falls back to it.
  EXPECT_FALSE(object_uses_voxel(false, ObjectCategory::Vehicle));
  EXPECT_TRUE(object_uses_voxel(true, ObjectCategory::Building));
}

TEST(GameEntity, CopiesAreDeep) {
  GameEntity e = make(EntityCategory::Structure);
  e.miner.emplace();
  // The parts written through the copy are held apart from the entity's plain fields, so a copy
  // that shared them would show the changes in the original.
  GameEntity copy = e;
  copy.seldom->object_group = 4;
  copy.miner->capacity_bales = 9;
  copy.building.write().building_loss_index = 3;
  EXPECT_EQ(e.object_group(), -1);
  EXPECT_EQ(e.miner->capacity_bales, 0);
  EXPECT_EQ(e.building_loss_index(), 0);
}

TEST(GameEntity, DeployStatesByLeaf) {
  GameEntity infantry = make(EntityCategory::Infantry);
  // Refers into the entity's variant, so the values set in the loop reach the accessors; it holds
  // only while that leaf stays in place.
  auto& foot = std::get<sim::mission::leaf::InfantryMissionLeaf>(infantry.mission_leaf);
  struct Case {
    std::int32_t doing;
    bool deployed;
    bool fully;
  };
  // 27 is already deployed but not fully, 28 and 30 are both, and 26 and 31 lie just outside the
  // range.
  for (const Case c : {Case{-1, false, false}, Case{26, false, false}, Case{27, true, false}, Case{28, true, true},
                       Case{30, true, true}, Case{31, false, false}}) {
    foot.doing = c.doing;
    EXPECT_EQ(infantry.is_deployed(), c.deployed) << c.doing;
    EXPECT_EQ(infantry.infantry_deploy_doing(), c.deployed) << c.doing;
    EXPECT_EQ(infantry.is_fully_deployed(), c.fully) << c.doing;
  }
  EXPECT_FALSE(infantry.unit_deploying());

  GameEntity unit = make(EntityCategory::Unit);
  auto& leaf = std::get<sim::mission::leaf::UnitMissionLeaf>(unit.mission_leaf);
  // Reversing a deployment counts as deploying and as deployed, but not as fully deployed; that
  // needs the deployed field with the reversal over.
  leaf.deploy_reverse_active = 1;
  EXPECT_TRUE(unit.unit_deploying());
  EXPECT_TRUE(unit.is_deployed());
  EXPECT_FALSE(unit.is_fully_deployed());
  leaf.deploy_reverse_active = 0;
  leaf.deployed = 1;
  EXPECT_FALSE(unit.unit_deploying());
  EXPECT_TRUE(unit.is_fully_deployed());
  EXPECT_FALSE(unit.infantry_deploy_doing());
}

TEST(GameEntity, FootAirReadsItsDefaultWithoutABox) {
  GameEntity e = make(EntityCategory::Aircraft);
  // Without a box the enter order falls back to the entity's stable id, 42, while the bucket is
  // empty and the cell is 0, 0.
  EXPECT_EQ(e.air_spatial_enter_order(), 42u);
  EXPECT_FALSE(e.air_spatial_bucket());
  EXPECT_EQ(e.air_slot_cell(), (sim::game_entity::foot_air::AirCell{0, 0}));
  e.foot_air.emplace(sim::game_entity::foot_air::FootAirState{std::uint16_t{7}, 3, {1, 2}, {4, 5}});
  EXPECT_EQ(e.air_spatial_enter_order(), 3u);
  EXPECT_EQ(e.air_spatial_bucket(), std::optional<std::uint16_t>(7));
  EXPECT_EQ(e.air_tracker_cell(), (sim::game_entity::foot_air::AirCell{1, 2}));
  EXPECT_EQ(e.air_slot_cell(), (sim::game_entity::foot_air::AirCell{4, 5}));
}

TEST(GameEntity, FallState) {
  GameEntity e = make(EntityCategory::Infantry);
  EXPECT_FALSE(e.is_falling_down());
  EXPECT_FALSE(e.fall.is_present());
  e.begin_bomb_fall();
  EXPECT_TRUE(e.is_falling_down());
  EXPECT_TRUE(e.fall->dropped_as_bomb);

  // The extension's rules: the case's step, floored at its cap or else at
  // the default cap of the pair (with a parachute, without).
  const sim::game_entity::FallRateType rules{2, std::nullopt, 5, -20};
  // No parachute yet, so the second pair applies: one step of 5 takes the rate from 0 to -5.
  e.advance_fall_rate(-8, -30, &rules, true, 0);
  EXPECT_EQ(e.fall->rate, -5);
  // Five more steps would reach -30; the type's own cap stops the rate at -20 before the default
  // cap of -30 matters.
  for (int i = 0; i < 5; ++i) e.advance_fall_rate(-8, -30, &rules, true, 0);
  EXPECT_EQ(e.fall->rate, -20);
  e.fall.write().parachute_animation = 11;
  e.fall.write().rate = -7;
  // With a parachute the first pair applies: -7 less the step of 2 would be -9. That pair has no
  // cap, so the default of -8 holds the rate.
  e.advance_fall_rate(-8, -30, &rules, true, 0);
  EXPECT_EQ(e.fall->rate, -8);
  EXPECT_EQ(e.parachute_animation(), std::optional<std::uint64_t>(11));
}

}  // namespace
