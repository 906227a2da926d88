/*
 * Checks how orders and damage change an entity's mission, attack target and destination, on a
 * small world with three object types. Destination calls end in fake setters that note them and
 * write unit and null destinations to the entity, so later steps see earlier results. Overrides
 * and guard resets hand back setter work as a list of follow-ups, which has to be applied before
 * target and destination are checked. A restore then works from what the override saved on the
 * entity. Two more fakes decide which targets can be fired at and record radio releases and team
 * removals.
 */
#include "sim/mission/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/mission/override.h"
#include "sim/mission/retasking.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

namespace effects = sim::mission::effects;
namespace leaf = sim::mission::leaf;
namespace ovr = sim::mission::override_restore;
namespace retasking = sim::mission::retasking;
using rules::mission_data::MissionType;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;

constexpr std::int32_t m(MissionType type) { return static_cast<std::int32_t>(type); }

// Setters that record what they were given; every class has its setter.
class RecordingSetters final : public effects::DestinationSetters {
 public:
  struct UnitCall {
    std::uint64_t id;
    NavTargetRef destination;
    bool reset_queue;
  };
  // Ids in call order, so a test can tell both who lost its destination and how often that
  // happened.
  std::vector<std::uint64_t> nulls;
  std::vector<UnitCall> units;

  void assign_null_destination(sim::world::Simulation& world, std::uint64_t id) override {
    nulls.push_back(id);
    // The stored destination is emptied as well. Otherwise the restore test could not tell a
    // destination given back from one that was never taken away.
    world.substrate.store.get_mut(id)->navigation.nav_com.reset();
  }
  void set_unit_destination(sim::world::Simulation& world, std::uint64_t id, const NavTargetRef& destination,
                            bool reset_queue) override {
    units.push_back({id, destination, reset_queue});
    world.substrate.store.get_mut(id)->navigation.nav_com = destination;
  }
  // Reports success without recording anything; infantry_setter_receiver names no entity as a
  // receiver for it.
  bool assign_infantry_destination(sim::world::Simulation&, std::uint64_t, const NavTargetRef&) override {
    return true;
  }
  void assign_aircraft_destination(sim::world::Simulation&, std::uint64_t, const NavTargetRef&) override {}
  // Yes for any id, while the infantry question below is answered no, so the unit orders in these
  // tests reach set_unit_destination, where they are recorded.
  bool unit_setter_receiver(const sim::world::Simulation&, std::uint64_t) const override { return true; }
  bool infantry_setter_receiver(const sim::world::Simulation&, std::uint64_t) const override { return false; }
  bool infantry_destination_inputs_available(const sim::world::Simulation&, std::uint64_t,
                                             const NavTargetRef&) const override {
    return true;
  }
  // Availability is plain presence in the store, so an id that was never added counts as an object
  // that is gone.
  bool object_coordinate_available(const sim::world::Simulation& world, std::uint64_t object) const override {
    return world.substrate.store.contains(object);
  }
};

// Members are built in the order they are declared, and effects is constructed from rules and
// setters, so it has to stay below both.
struct World {
  rules::ruleset::RuleSet rules;
  sim::world::Simulation world;
  RecordingSetters setters;
  effects::RepresentedConcreteMissionEffects effects{rules, setters};

  // The type names are repeated in add, which interns the same strings for type_ref, so a renamed
  // type has to change in both places.
  World() {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "WALKER", 100, 4);
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "DEPOT", 800, 0);
  }
  // Puts an entity in the store and fits it out by category. Aircraft get a mission leaf but no
  // type, units a type but no leaf of their own. The default current of -1 is also what an empty
  // suspended mission holds after a restore.
  GameEntity& add(std::uint64_t id, EntityCategory category, std::int32_t current = -1) {
    GameEntity& e = live_object::add(world, id, category);
    // Has to be above zero, since an entity without health is refused as a target.
    e.health.current = 100;
    e.mission.current = current;
    switch (category) {
      case EntityCategory::Infantry:
        e.mission_leaf = leaf::InfantryMissionLeaf{};
        e.type_ref = world.interner.intern("WALKER");
        break;
      case EntityCategory::Structure:
        e.mission_leaf = leaf::BuildingMissionLeaf{};
        e.type_ref = world.interner.intern("DEPOT");
        break;
      case EntityCategory::Aircraft:
        e.mission_leaf = leaf::AircraftMissionLeaf{};
        break;
      case EntityCategory::Unit:
        e.type_ref = world.interner.intern("ROVER");
        break;
    }
    return e;
  }
  GameEntity& get(std::uint64_t id) { return *world.substrate.store.get_mut(id); }
};

// assign_target_stored returns what may be stored for a request. Entity 1 on cell 12, 34 aiming at
// itself gets that cell, id 77 is not in the store and gives none, and a cell comes back
// unchanged.
TEST(MissionEffects, TheStoredTargetIsTheOwnCellOrNoneForWhatCannotBeTargeted) {
  World w;
  GameEntity& tank = w.add(1, EntityCategory::Unit);
  tank.position.rx = 12;
  tank.position.ry = 34;
  EXPECT_EQ(effects::assign_target_stored(w.world, w.rules, 1, EntityTarget{1}), effects::Target(CellTarget{12, 34}));
  EXPECT_EQ(effects::assign_target_stored(w.world, w.rules, 1, EntityTarget{77}), std::nullopt);
  EXPECT_EQ(effects::assign_target_stored(w.world, w.rules, 1, CellTarget{5, 6}), effects::Target(CellTarget{5, 6}));

  GameEntity& soldier = w.add(2, EntityCategory::Infantry);
  struct Case {
    std::int32_t doing;
    bool stored;
  };
  // The values sit on both sides of the limits: 10 is stored and 11 is not, 15 is not and 16 is,
  // 36 is not and 37 is.
  for (const Case c : {Case{-1, true}, Case{10, true}, Case{11, false}, Case{15, false}, Case{16, true},
                       Case{20, false}, Case{21, false}, Case{34, false}, Case{36, false}, Case{37, true}}) {
    std::get<leaf::InfantryMissionLeaf>(soldier.mission_leaf).doing = c.doing;
    EXPECT_EQ(effects::assign_target_stored(w.world, w.rules, 1, EntityTarget{2}).has_value(), c.stored) << c.doing;
  }
  soldier.health.current = 0;
  // Back to a value accepted above, which leaves zero health as the only ground for refusal.
  std::get<leaf::InfantryMissionLeaf>(soldier.mission_leaf).doing = -1;
  EXPECT_EQ(effects::assign_target_stored(w.world, w.rules, 1, EntityTarget{2}), std::nullopt) << "dead";
}

// The result tells whether the call changed anything. The call gets the entity and no world, so
// target 5 does not have to exist.
TEST(MissionEffects, AdmittingATargetChangesOnlyWhatDiffers) {
  World w;
  GameEntity& tank = w.add(1, EntityCategory::Unit);
  tank.attack_target.target = EntityTarget{5};
  tank.seldom->weapon_burst.index = 2;
  // Cleared by hand, so that finding it true later is the work of the calls below.
  tank.names_unread = false;
  EXPECT_FALSE(effects::represented_assign_target_admitted(tank, EntityTarget{5}, EntityTarget{5}, false, false));
  EXPECT_FALSE(tank.names_unread) << "the same target again changes nothing";
  // The last argument spares the burst: with true the index stays at 2, and the same call with
  // false further down sets it to 0.
  EXPECT_TRUE(effects::represented_assign_target_admitted(tank, std::nullopt, std::nullopt, false, true));
  EXPECT_EQ(tank.seldom->weapon_burst.index, 2) << "NPatch keeps a running burst";
  // Put back so that the next call again has a target to clear.
  tank.attack_target.target = EntityTarget{5};
  EXPECT_TRUE(effects::represented_assign_target_admitted(tank, std::nullopt, std::nullopt, false, false));
  EXPECT_EQ(tank.seldom->weapon_burst.index, 0);
  EXPECT_TRUE(tank.names_unread);

  // A spawned aircraft diving on its target drops it and its ammunition.
  GameEntity& drone = w.add(3, EntityCategory::Aircraft, m(MissionType::Attack));
  // This flag, the Attack mission and handler state 6 set up the dive. The call asks for entity 1,
  // yet the drone ends with no target and its ammunition goes from 4 to 0.
  drone.seldom->type_facts.spawned_non_missile_aircraft = true;
  drone.mission.handler_state = 6;
  drone.seldom->ammo.emplace();
  drone.seldom->ammo->current = 4;
  EXPECT_TRUE(effects::represented_assign_target_admitted(drone, EntityTarget{1}, EntityTarget{1}, false, false));
  EXPECT_EQ(drone.attack_target.target, std::nullopt);
  EXPECT_EQ(drone.seldom->ammo->current, 0);
}

// Id 99 was never added, so the fake setters report no coordinate for it. The same missing object
// is refused for unit 1 and allowed for structure 2.
TEST(MissionEffects, DestinationsOfObjectsThatAreGoneAreRefusedExceptForBuildings) {
  World w;
  w.add(1, EntityCategory::Unit);
  w.add(2, EntityCategory::Structure);
  const NavTargetRef gone = NavTargetRef::object(99);
  EXPECT_FALSE(effects::destination_available(w.rules, w.setters, w.world, 1, gone));
  EXPECT_TRUE(effects::destination_available(w.rules, w.setters, w.world, 2, gone));
  // The error names the receiver, not the missing object. The empty units list after it shows that
  // the refusal comes before any unit setter call.
  EXPECT_EQ(effects::assign_destination_represented(w.world, w.rules, w.setters, 1, gone).error().message(),
            "exact destination setter is unavailable for Mission receiver 1");
  EXPECT_TRUE(w.setters.units.empty());

  // The two entry points differ in the reset_queue flag they hand to the setter: this one passes
  // false, the next one true.
  ASSERT_TRUE(effects::assign_destination_keeping_queue(w.world, w.rules, w.setters, 1, NavTargetRef::cell(4, 5)));
  ASSERT_TRUE(effects::assign_destination_represented(w.world, w.rules, w.setters, 1, NavTargetRef::cell(6, 7)));
  // Ends the test if a call is missing, because the indexing below would then read past the end of
  // the vector.
  ASSERT_EQ(w.setters.units.size(), 2u);
  EXPECT_FALSE(w.setters.units[0].reset_queue) << "keeping the queue";
  EXPECT_TRUE(w.setters.units[1].reset_queue);
}

// Takes one unit through a hit and back. Hunt with Move queued, target cell 8, 8 and destination
// 20, 21 become Attack on entity 2 with no destination. The restore brings back target and
// destination, but the mission it resumes is Move, not Hunt.
TEST(MissionOverride, OverrideThenRestoreGivesBackTheMissionTargetAndDestination) {
  World w;
  GameEntity& tank = w.add(1, EntityCategory::Unit, m(MissionType::Hunt));
  tank.mission.queued = m(MissionType::Move);
  tank.attack_target.target = CellTarget{8, 8};
  tank.navigation.nav_com = NavTargetRef::cell(20, 21);
  w.add(2, EntityCategory::Unit);

  ovr::SetterFollowUps follow_ups;
  // Mission and saved values change at once, while the setter work for target and destination is
  // left in follow_ups. The response is complete only after apply_setter_follow_ups has run.
  ASSERT_TRUE(ovr::override_mission_on_damage_response(w.world, w.effects, follow_ups, 1, 2));
  EXPECT_EQ(w.get(1).mission.current, m(MissionType::Attack));
  EXPECT_EQ(w.get(1).mission.suspended, m(MissionType::Move)) << "the queued mission is the one saved";
  EXPECT_EQ(w.get(1).seldom->suspended_attack_target.target(), effects::Target(CellTarget{8, 8}));
  EXPECT_EQ(w.get(1).navigation.suspended_nav_com(), NavTargetRef::cell(20, 21));
  ASSERT_EQ(follow_ups.size(), 2u) << "target, then destination";
  ovr::apply_setter_follow_ups(w.world, w.effects, follow_ups);
  EXPECT_EQ(w.get(1).attack_target.target, effects::Target(EntityTarget{2}));
  // Exactly one entry: the destination is dropped once, through the null setter.
  EXPECT_EQ(w.setters.nulls, std::vector<std::uint64_t>{1});

  // Comparing with true checks both that the result is no error and that a mission was restored.
  // It uses up the saved mission, which is why the second call gives false.
  ASSERT_EQ(ovr::mission_restore_exact_with_effects(w.world, w.effects, 1), true);
  EXPECT_EQ(w.get(1).mission.current, m(MissionType::Move));
  EXPECT_EQ(w.get(1).mission.suspended, -1);
  EXPECT_EQ(w.get(1).attack_target.target, effects::Target(CellTarget{8, 8}));
  EXPECT_EQ(w.get(1).navigation.nav_com, NavTargetRef::cell(20, 21));
  EXPECT_EQ(ovr::mission_restore_exact_with_effects(w.world, w.effects, 1), false) << "nothing suspended";

  // A locked aircraft refuses; a missing receiver is an error.
  GameEntity& plane = w.add(3, EntityCategory::Aircraft, m(MissionType::ParadropApproach));
  (void)plane;
  // A refusal is an ordinary result of false, so a caller can tell it from the error that an
  // unknown id such as 9 gives.
  EXPECT_EQ(ovr::mission_override_exact_with_effects(w.world, w.effects, 3, {std::nullopt, std::nullopt, 1}), false);
  EXPECT_EQ(w.get(3).mission.current, m(MissionType::ParadropApproach));
  EXPECT_EQ(ovr::mission_override_exact_with_effects(w.world, w.effects, 9, {}).error().debug(), "MissingReceiver(9)");
}

TEST(MissionRetasking, AttackMoveOrdersAndGuardResets) {
  World w;
  // World registers ROVER first and gives it to every unit, so this type's weapon name decides for
  // entities 1 and 2. The reference is kept because the name changes again below.
  auto& gunner = w.rules.objects.front();
  gunner.weapon_names[0] = "Cannon";
  w.add(1, EntityCategory::Unit);
  w.add(2, EntityCategory::Unit);
  const auto attack_move = static_cast<std::uint16_t>(MissionType::AttackMove);

  // Both given: only the destination is recorded.
  EXPECT_EQ(retasking::foot_assign_target_command(w.world, w.rules, 1, attack_move, EntityTarget{2}, CellTarget{4, 4}),
            static_cast<std::uint16_t>(MissionType::Move));
  // The order comes back as Move, and entity 2 leaves no trace in the target, because the cell
  // takes precedence.
  EXPECT_EQ(retasking::mega_mission(w.world, 1).destination, effects::Target(CellTarget{4, 4}));
  EXPECT_EQ(retasking::mega_mission(w.world, 1).target, std::nullopt);
  // A destination object that is gone is recorded as none.
  retasking::foot_assign_target_command(w.world, w.rules, 1, attack_move, std::nullopt, EntityTarget{99});
  EXPECT_EQ(retasking::mega_mission(w.world, 1).destination, std::nullopt);
  // Losing the destination does not end the attack-move.
  EXPECT_TRUE(retasking::mega_mission(w.world, 1).attack_move);
  // Any other order clears it.
  retasking::foot_assign_target_command(w.world, w.rules, 1, static_cast<std::uint16_t>(MissionType::Move),
                                        std::nullopt, CellTarget{1, 1});
  // Comparing with a default MegaMission checks the whole value, so nothing of the earlier
  // attack-move may remain.
  EXPECT_EQ(retasking::mega_mission(w.world, 1), sim::mission::mega_mission::MegaMission{});
  // Without a real weapon an attack-move is a plain attack.
  gunner.weapon_names[0] = "none";
  // A weapon named none counts as no weapon, so the order comes back as Attack and the attack-move
  // flag stays off.
  EXPECT_EQ(retasking::foot_assign_target_command(w.world, w.rules, 1, attack_move, EntityTarget{2}, std::nullopt),
            static_cast<std::uint16_t>(MissionType::Attack));
  EXPECT_FALSE(retasking::mega_mission(w.world, 1).attack_move);

  // The reset keeps a paradropping aircraft's mission but drops its orders.
  GameEntity& plane = w.add(3, EntityCategory::Aircraft, m(MissionType::ParadropApproach));
  // Gives the reset something to drop, so an empty target afterwards is its doing.
  plane.attack_target.target = CellTarget{2, 2};
  ovr::SetterFollowUps follow_ups;
  retasking::reset_orders_to_guard(w.world, w.effects, follow_ups, 3);
  ovr::apply_setter_follow_ups(w.world, w.effects, follow_ups);
  EXPECT_EQ(w.get(3).mission.current, m(MissionType::ParadropApproach));
  EXPECT_EQ(w.get(3).attack_target.target, std::nullopt);
  // Entity 2 has no current mission yet. Guard is there before any follow-up is applied, so the
  // reset sets the mission itself.
  retasking::reset_orders_to_guard(w.world, w.effects, follow_ups, 2);
  EXPECT_EQ(w.get(2).mission.current, m(MissionType::Guard));

  // A slave miner is not stopped into guard; a war miner is.
  GameEntity& slave = w.add(4, EntityCategory::Unit, m(MissionType::Harvest));
  slave.miner.emplace().kind = sim::miner::MinerKind::Slave;
  retasking::commit_stop_miner_guard(w.world, w.rules, 4);
  EXPECT_EQ(w.get(4).mission.current, m(MissionType::Harvest));
  // Nothing but the kind changes between the two calls, so it alone decides whether Harvest gives
  // way to Guard.
  w.get(4).miner->kind = sim::miner::MinerKind::War;
  retasking::commit_stop_miner_guard(w.world, w.rules, 4);
  EXPECT_EQ(w.get(4).mission.current, m(MissionType::Guard));
}

// Fires at the listed targets only.
class ListedTargets final : public retasking::ArrivalFireCheck {
 public:
  std::vector<sim::combat::attack_target::TargetKind> in_reach;
  // Compares by value and ignores world and shooter, so a listed target need not exist in the
  // store. An empty list means that nothing can be fired at.
  bool can_fire_at(const sim::world::Simulation&, std::uint64_t,
                   const sim::combat::attack_target::TargetKind& target) const override {
    return std::ranges::find(in_reach, target) != in_reach.end();
  }
};

TEST(MissionRetasking, TheArrivalStepHoldsRetargetsOrLeavesTheTargetByTheMegaMission) {
  using Decision = retasking::ArrivalStep::Decision;
  using sim::combat::attack_target::TargetKind;
  const TargetKind mega = EntityTarget{7};
  const TargetKind own = EntityTarget{8};
  struct Case {
    const char* name;
    bool destination;
    std::optional<TargetKind> target;
    // Goes into the mega mission as its last field and comes back as the last value of the step.
    // Retargeting turns it on: the second row starts with false and expects true.
    bool have_own;
    std::optional<TargetKind> current;
    std::vector<TargetKind> in_reach;
    retasking::ArrivalStep expected;
  };
  // Without a destination, either target in reach gives Hold, and so does having no current
  // target. With neither 7 nor 8 in reach the step answers Retarget to 7. With a destination and
  // no mega target, Hold needs the own target in reach; otherwise the step is NoChange.
  const std::vector<Case> cases = {
      {"its target in reach", false, mega, true, own, {mega}, {Decision::Hold, std::nullopt, true}},
      {"no own target yet", false, mega, false, own, {}, {Decision::Retarget, mega, true}},
      {"own target, none current", false, mega, true, std::nullopt, {}, {Decision::Hold, std::nullopt, true}},
      {"own target in reach", false, mega, true, own, {own}, {Decision::Hold, std::nullopt, true}},
      {"own target out of reach", false, mega, true, own, {}, {Decision::Retarget, mega, true}},
      {"moving, no own target", true, std::nullopt, false, own, {}, {Decision::NoChange, std::nullopt, false}},
      {"moving, own target out of reach", true, std::nullopt, true, own, {}, {Decision::NoChange, std::nullopt, true}},
      {"moving, own target in reach", true, std::nullopt, true, own, {own}, {Decision::Hold, std::nullopt, true}},
  };
  for (const Case& c : cases) {
    // A new world for each row keeps one row's orders out of the next.
    World w;
    GameEntity& e = w.add(1, EntityCategory::Unit);
    // The rows differ in whether there is a destination, not in where it is, so one fixed cell is
    // enough.
    e.seldom->mega_mission = {true, c.destination ? std::optional<TargetKind>(CellTarget{3, 3}) : std::nullopt,
                              c.target, c.have_own};
    e.attack_target.target = c.current;
    ListedTargets fire;
    fire.in_reach = c.in_reach;
    EXPECT_EQ(retasking::foot_arrival_step(w.world, fire, 1), c.expected) << c.name;
  }
  World w;
  // This world is empty, so entity 1 is not found, which the step reports as a decision of its
  // own.
  EXPECT_EQ(retasking::foot_arrival_step(w.world, ListedTargets{}, 1).decision, Decision::Missing);
}

// Radio and teams that record what they are asked.
class RecordingRetasking final : public retasking::RetaskingNeighbours {
 public:
  std::vector<std::uint64_t> heard;
  std::vector<std::uint64_t> removed;
  void transmit(sim::world::Simulation&, std::uint64_t, std::uint64_t to, std::uint8_t message) override {
    // Other messages are dropped, so heard lists only the contacts that were released.
    if (message == retasking::kRadioOverAndOut) heard.push_back(to);
  }
  // Everyone is in a team, so an empty removed list means that the order spared the team, not that
  // there was none to leave.
  bool in_team(const sim::world::Simulation&, std::uint64_t) const override { return true; }
  void team_remove_member(sim::world::Simulation&, std::uint64_t id) override { removed.push_back(id); }
};

TEST(MissionRetasking, TheMegaMissionCommandReleasesItsContactAndLeavesTheTeamExceptToUnload) {
  World w;
  GameEntity& tank = w.add(1, EntityCategory::Unit, m(MissionType::Guard));
  tank.seldom->radio_contacts.write().slots = {std::optional<std::uint64_t>{5}};
  // Both remembered targets are filled beforehand, so finding them empty later shows that the
  // command cleared them.
  tank.seldom->suspended_attack_target.value = CellTarget{1, 1};
  tank.seldom->base_defense_response.archive_target = CellTarget{2, 2};
  RecordingRetasking neighbours;
  retasking::queue_megamission(w.world, w.rules, neighbours, 1, static_cast<std::uint16_t>(MissionType::Unload),
                               std::nullopt, std::nullopt);
  EXPECT_EQ(neighbours.heard, std::vector<std::uint64_t>{5}) << "untethered: released";
  EXPECT_TRUE(neighbours.removed.empty()) << "an Unload order keeps the team";
  EXPECT_EQ(w.get(1).mission.queued, m(MissionType::Unload));
  EXPECT_EQ(w.get(1).seldom->suspended_attack_target.target(), std::nullopt);
  EXPECT_EQ(w.get(1).archive_target(), std::nullopt);

  retasking::queue_megamission(w.world, w.rules, neighbours, 1, static_cast<std::uint16_t>(MissionType::Hunt),
                               std::nullopt, std::nullopt);
  // The list spans both calls, so a single entry means that Hunt removed the unit and Unload did
  // not.
  EXPECT_EQ(neighbours.removed, std::vector<std::uint64_t>{1});
  EXPECT_EQ(w.get(1).mission.queued, m(MissionType::Hunt));
  EXPECT_EQ(w.get(1).mission.current, m(MissionType::Guard)) << "queued without commencing";
}

}  // namespace
