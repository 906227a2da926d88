/*
 * Checks infantry that attacks a building by entering it, and the point it navigates to. A match
 * is built from rules made in memory and a small generated map, and the tests then place soldiers
 * and buildings in its world under ids of their own. The first test asks the sabotage query
 * directly, the second runs one mission visit per soldier and reads the resulting mission and
 * destination, and the third asks for the navigation coordinate alone. Soldiers and buildings
 * belong to different houses, and the human or computer ownership of a house decides whether an
 * infiltrator acts by itself.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "cannon_rules.h"
#include "clear_field_support.h"
#include "live_object_support.h"
#include "rules/animation_sequence.h"
#include "rules/foundation.h"
#include "rules/infantry_sequence.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/combat/veterancy.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/match/world_docks.h"
#include "sim/unit_ai/mission_handlers.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using Cell = std::pair<int, int>;
using map::entities::EntityCategory;
using rules::object_type::ObjectCategory;
using sim::combat::attack_target::CellTarget;
using sim::combat::attack_target::EntityTarget;
using sim::entity_store::GameEntity;

// These mission numbers are compared with an entity's current and queued mission, and they also
// index the mission control entries in SetUp.
constexpr std::int32_t kAttack = 1;
constexpr std::int32_t kCapture = 8;
constexpr std::int32_t kHunt = 15;
constexpr std::int32_t kSabotage = 17;
// Raw bits of a single-precision float, like the veteran and elite values it is used beside; 0 is
// 0.0.
constexpr std::uint32_t kRookie = 0;

// A clear field of 24 x 24 cells with infantry that carry C4 by type, by
// veteran or by elite ability, or none; an infiltrator and an occupier; and
// buildings: a 3 x 2 depot open to C4, a vault open to C4 but invisible in
// game, a shed closed to it, and a bunker.
class InfantrySabotageTest : public clear_field::ClearFieldTest {
 protected:
  // The order matters: the map is written before the store is opened, the rules are complete
  // before the match is built from them, and the houses come last because they are added to the
  // world of the finished match.
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    // The range is five cells at 256 leptons to a cell. The soldiers of the dispatch test stand
    // eight columns from their target, so they start beyond it.
    cannon_rules::add_cannon(*rules, {.range_leptons = 5 * 256, .rof = 20, .damage = 50, .speed = 40});
    using rules::object_type::Ability;
    // The types share one weapon and differ only in the trait their name is tested for, so a
    // different outcome comes from that trait.
    for (std::string_view name : {"GRUNT", "SAPPER", "VETSAPPER", "ELITESAPPER", "FIXER", "SQUATTER"}) {
      auto& t = wall_field::add_type(*rules, ObjectCategory::Infantry, name, 100, 8);
      t.weapon_names[0] = "Cannon";
      t.projected.weapon_count = 1;
      t.infantry_infiltration.c4 = name == "SAPPER";
      // The ability is put in one rank list only. This lets the tests show that an elite also has
      // the veteran abilities, while a veteran lacks the elite ones.
      if (name == "VETSAPPER") t.veteran_abilities.set(Ability::C4);
      if (name == "ELITESAPPER") t.elite_abilities.set(Ability::C4);
      t.infantry_infiltration.infiltrate = name == "FIXER";
      t.transport.occupier = name == "SQUATTER";
    }
    // VAULT allows C4 and is refused for its invisibility alone; SHED is visible and is refused
    // for its C4 flag alone.
    for (std::string_view name : {"DEPOT", "VAULT", "SHED", "FORT"}) {
      auto& t = wall_field::add_type(*rules, ObjectCategory::Building, name, 500, 0);
      t.behaviour.can_c4 = name != "SHED";
      t.behaviour.invisible_in_game = name == "VAULT";
      t.behaviour.bunker = name == "FORT";
      if (name == "DEPOT") t.projected.foundation = rules::foundation::Foundation{std::uint8_t{5}};  // 3x2
    }
    // There is one sequence set for each object, at the same index, so the resize has to follow
    // the last added type.
    rules->sequence_index.resize(rules->objects.size());
    for (auto& set : rules->sequence_index) {
      // All types get equal records, so animation cannot be the cause of a difference between
      // them.
      set = rules::animation_sequence::build_sequence_set_from_records(
          std::vector<rules::infantry_sequence::InfantrySequenceEntry>(43, {0, 9, 1, std::nullopt}));
    }
    auto& clear = rules->land.rows[0].speed_costs;
    clear.foot = clear.track = clear.wheel =
        util::native_x87::NativeF32Bits::from_bits(std::bit_cast<std::uint32_t>(1.0F));
    // A rate of 20 sets the ordinary timing apart from the duration of 1 that the dispatch test
    // expects.
    for (const std::int32_t m : {kAttack, kHunt}) rules->mission_control.entries[m].rate = 20;
    auto store = open();
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    // The helpers reach the world through this member, so it is set before the first house is
    // added.
    match_ = std::move(*built);
    house("Alpha", false);
    house("Omega", true);
    house("Beta", false);
  }

  sim::world::Simulation& world() { return match_->world(); }
  GameEntity& get(std::uint64_t id) { return *world().substrate.store.get_mut(id); }
  // Built anew for each call, with a view of the match's own rules.
  sim::world::frame_inputs::FrameInputs inputs() { return {match_->rules(), {}, 0, {}}; }

  void house(std::string_view name, bool human) {
    auto added = sim::house::add_house(
        world(), sim::house::HouseState::fresh(world().interner.intern(name), 0, std::nullopt, human, 0, 1));
    ASSERT_TRUE(added) << added.error().message();
  }

  // Adds a soldier that is ready for a mission visit: owned, on its mission, inside the playfield
  // and joined to the world's logic. The entity is looked up again by id for the return value.
  GameEntity& soldier(std::uint64_t id, Cell at, std::string_view type, std::string_view owner,
                      std::int32_t mission = kAttack) {
    auto in = inputs();
    GameEntity& e = wall_field::add_infantry(world(), in, match_->movement(), id, at, type, 100, true);
    e.owner = world().interner.intern(owner);
    e.mission.current = mission;
    e.in_playfield.value = true;
    world().logic.join(id);
    return get(id);
  }

  // Adds a Beta building with full health and a building leaf. It is not joined to the logic,
  // since the tests use it as a target and never visit it. Callers change the returned reference
  // to make a dying, dead or unknown building.
  GameEntity& building(std::uint64_t id, Cell at, std::string_view type) {
    auto& e = live_object::add(world(), id, EntityCategory::Structure, world().interner.intern("Beta"));
    e.type_ref = world().interner.intern(type);
    e.health.current = 500;
    e.position.put_world_xy(wall_field::in_cell(at));
    e.mission.current = 5;
    e.mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
    e.building.write() = sim::game_entity::BuildingPart::for_structure();
    return get(id);
  }

  void visit(std::uint64_t id, std::uint32_t frame) {
    // The frame is set first, because the visit runs against the session's current frame.
    world().session.binary_frame = frame;
    auto in = inputs();
    auto visited = match_->frame_roles().missions->ai_visit(world(), in, id);
    ASSERT_TRUE(visited) << visited.error().message();
  }

  std::unique_ptr<sim::match::Match> match_;
};

// Who would sabotage which target with C4: by type, or by rank with the C4
// ability in the veteran list (a veteran or elite) or the elite list (an
// elite only); never a building closed to C4, invisible in game, dying or
// without health, nor a cell.
TEST_F(InfantrySabotageTest, C4SabotageNeedsC4AndALiveBuildingOpenToIt) {
  // The order must match kTargets below, which is indexed by these values.
  enum class Target { Depot, Vault, Shed, DyingDepot, DeadDepot, Cell, Soldier };
  struct Case {
    std::string_view type;
    std::uint32_t veterancy;
    Target target;
    bool sabotages;
  };
  using sim::combat::veterancy::kRawElite;
  using sim::combat::veterancy::kRawVeteran;
  constexpr Case kCases[] = {
      {"GRUNT", kRawElite, Target::Depot, false},      {"SAPPER", kRookie, Target::Depot, true},
      {"VETSAPPER", kRookie, Target::Depot, false},    {"VETSAPPER", kRawVeteran, Target::Depot, true},
      {"VETSAPPER", kRawElite, Target::Depot, true},   {"ELITESAPPER", kRawVeteran, Target::Depot, false},
      {"ELITESAPPER", kRawElite, Target::Depot, true}, {"SAPPER", kRookie, Target::Vault, false},
      {"SAPPER", kRookie, Target::Shed, false},        {"SAPPER", kRookie, Target::DyingDepot, false},
      {"SAPPER", kRookie, Target::DeadDepot, false},   {"SAPPER", kRookie, Target::Cell, false},
      {"SAPPER", kRookie, Target::Soldier, false},
  };
  building(10, {12, 12}, "DEPOT");
  building(11, {16, 12}, "VAULT");
  building(12, {18, 12}, "SHED");
  // This depot is dying but keeps its 500 health, and the next one has no health but is not marked
  // as dying, so each condition is shown to refuse by itself.
  building(13, {12, 16}, "DEPOT").death.dying = true;
  building(14, {16, 16}, "DEPOT").health.current = 0;
  soldier(15, {20, 20}, "GRUNT", "Beta");
  std::uint64_t id = 100;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " at " << c.veterancy << " against " << static_cast<int>(c.target));
    ++id;
    // Every case gets a new id and with it a row of its own: id 101 gives 101 % 16 = 5 and so row
    // 9, and the thirteen ids share no cell.
    GameEntity& e = soldier(id, {4, 4 + static_cast<int>(id % 16)}, c.type, "Alpha");
    e.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(c.veterancy);
    // The 0 fills the place of Cell, which takes the other branch and never reads it.
    constexpr std::uint64_t kTargets[] = {10, 11, 12, 13, 14, 0, 15};
    if (c.target == Target::Cell) {
      e.attack_target.target = CellTarget{12, 12};
    } else {
      e.attack_target.target = EntityTarget{kTargets[static_cast<int>(c.target)]};
    }
    const auto found = sim::unit_ai::c4_sabotage_building(world(), inputs(), id);
    EXPECT_EQ(found.has_value(), c.sabotages);
    if (c.sabotages) {
      // Every positive case aims at the intact depot, so its id is the only valid answer.
      EXPECT_EQ(*found, 10u);
    }
  }
}

// The dispatch of an infantryman attacking a building: a saboteur is sent
// to it with Sabotage queued; a computer's infiltrator, on Attack or Hunt,
// is sent to it on Capture; each looks again a frame later. A human's
// infiltrator, an occupier whose house does not garrison (none does yet),
// and anyone whose building is dying take neither path.
TEST_F(InfantrySabotageTest, ASaboteurOrInfiltratorHeadsForTheBuildingOnItsMission) {
  struct Case {
    std::string_view type;
    std::string_view owner;
    std::int32_t mission;
    bool dying_target;
    std::int32_t becomes;  // -1: neither Sabotage nor Capture
  };
  constexpr Case kCases[] = {
      {"SAPPER", "Alpha", kAttack, false, kSabotage}, {"FIXER", "Alpha", kAttack, false, kCapture},
      {"FIXER", "Alpha", kHunt, false, kCapture},     {"FIXER", "Omega", kAttack, false, -1},
      {"FIXER", "Alpha", kAttack, true, -1},          {"SQUATTER", "Alpha", kAttack, false, -1},
  };
  building(10, {12, 12}, "DEPOT");
  // It keeps its health, so only the dying flag separates it from building 10.
  building(11, {12, 18}, "DEPOT").death.dying = true;
  std::uint64_t id = 100;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.type << " of " << c.owner << " on " << c.mission
                                    << (c.dying_target ? " at a dying building" : ""));
    ++id;
    soldier(id, {4, 2 + static_cast<int>(id % 16)}, c.type, c.owner, c.mission).attack_target.target =
        EntityTarget{c.dying_target ? 11u : 10u};
    // One visit is enough, because the switch of mission has to happen in the same visit that
    // finds the building.
    visit(id, 1);
    const GameEntity& after = get(id);
    // Both missions are checked in every case, so a saboteur that turned to Capture would fail
    // too. Current and queued both count, since the new mission may still be waiting in the queue.
    for (const std::int32_t special : {kSabotage, kCapture}) {
      EXPECT_EQ(after.mission.current == special || after.mission.queued == special, c.becomes == special);
    }
    if (c.becomes != -1) {
      // The soldier is sent to the building as an object and not to a fixed cell.
      EXPECT_EQ(after.navigation.nav_com, std::optional(sim::components::NavTargetRef::object(10)))
          << "the building's navigation coordinate is the world's";
      EXPECT_EQ(after.mission.dispatch_timer.duration, 1);
    }
  }
}

// A building's navigation coordinate: the centre of its foundation; a
// bunker's corner nearest the requester, and an error without one; an
// error for a type the rules do not hold.
TEST_F(InfantrySabotageTest, ABuildingsNavigationCoordinateIsItsCentreOrItsBunkerCorner) {
  building(10, {5, 5}, "DEPOT");
  building(11, {12, 12}, "FORT");
  // The type is replaced after the building was added, so the entity is valid but its type name
  // has no rules.
  building(12, {16, 16}, "DEPOT").type_ref = world().interner.intern("NOSUCH");
  soldier(20, {15, 12}, "GRUNT", "Alpha");
  const auto& rules = match_->rules();
  const GameEntity& depot = get(10);
  const GameEntity& fort = get(11);
  using sim::match::world_docks::structure_navigation_coordinate;

  const auto centre = structure_navigation_coordinate(world(), rules, depot, 20);
  ASSERT_TRUE(centre) << centre.error().message();
  // Starting from the middle of the first cell, a width of 3 adds (3 - 1) * 128 = 256 and a height
  // of 2 adds (2 - 1) * 128 = 128. The centre is therefore (1664, 1536).
  EXPECT_EQ(centre->x, 5 * 256 + 128 + 256);
  EXPECT_EQ(centre->y, 5 * 256 + 128 + 128);

  const auto corner = structure_navigation_coordinate(world(), rules, fort, 20);
  ASSERT_TRUE(corner) << corner.error().message();
  // The requester stands in column 15, east of the bunker in column 12, so x is 3072 + 256 = 3328,
  // the eastern edge of the bunker's cell.
  EXPECT_EQ(corner->x, 12 * 256 + 128 + 128) << "the east side, toward the requester";

  // A bunker corner is chosen relative to a requester, so without one there is nothing to choose
  // by and the call fails.
  const auto alone = structure_navigation_coordinate(world(), rules, fort, std::nullopt);
  ASSERT_FALSE(alone);
  EXPECT_EQ(alone.error().message(), "a null requester has no coordinate");
  const auto unknown = structure_navigation_coordinate(world(), rules, get(12), 20);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "Building 12 navigation type disappeared");
}

}  // namespace
