// The lifecycle's early steps on a small match: a constructed techno gets
// its type's components and projection, objects join and leave the logic
// list once, and a building puts its marks, its base band and its closed
// path cells on the map and takes them off again.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/lifecycle/discovery.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/logic_objects.h"
#include "sim/lifecycle/placement.h"
#include "sim/lifecycle/techno_components.h"
#include "sim/lifecycle/type_projection.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/match/match.h"
#include "sim/roles/object_lifecycle.h"
#include "sim/strikes/voxel_anim.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "sim/world_movers/movement_wiring.h"
#include "util/lepton.h"
#include "wall_field_builders.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::game_entity::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace construction = sim::world::world_spawn::construction;
namespace lifecycle = sim::world::lifecycle;
namespace components = sim::world::lifecycle::techno_components;
namespace placement = sim::world::lifecycle::placement;

// Foundation code of the depot; the placement test expects it to cover three cells across and two
// down.
constexpr std::uint8_t k3x2 = 5;

// Supplies a clear 32 by 32 map and four types. The order in which the types are added matters,
// because tests reach them by position in the rule set: 0 is ROVER, 1 TROOPER, 2 DEPOT and 3
// DRONE. A type inserted in between would silently redirect those lookups.
class LifecycleStepsTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,32,32\nLocalSize=0,0,32,32\nTheater=TEMPERATE\n" + clear_cells(32));
    rules_ = std::make_shared<rules::ruleset::RuleSet>();
    // Turn rate 200 and sight 14 lie above their caps of 127 and 10, so the tests can see the
    // capping. Initial ammo differs from the maximum so that the two cannot be mixed up unnoticed.
    auto& rover = wall_field::add_type(*rules_, ObjectCategory::Vehicle, "ROVER", 300, 8);
    rover.combat.rot = 200;
    rover.combat.turret = true;
    rover.combat.ammo = 3;
    rover.combat.initial_ammo = 1;
    rover.combat.sight = 14;
    rover.movement.locomotor = rules::locomotor_type::LocomotorKind::Drive;
    rover.movement.crushable = true;
    rover.movement.deployed_crushable = false;
    // The turn rate of 5 should have no effect on infantry, and the negative sight should end up
    // as 0. Ammo is left unset, which stands for unlimited.
    auto& trooper = wall_field::add_type(*rules_, ObjectCategory::Infantry, "TROOPER", 125, 4);
    trooper.combat.rot = 5;
    trooper.combat.sight = -3;
    trooper.movement.locomotor = rules::locomotor_type::LocomotorKind::Walk;
    trooper.projected.civilian = true;
    trooper.transport.occupier = true;
    // With spacing 2 around a 3 by 2 foundation, the reserved band becomes 7 by 6 cells.
    auto& depot = wall_field::add_type(*rules_, ObjectCategory::Building, "DEPOT", 800, 0);
    depot.projected.foundation = k3x2;
    depot.projected.base_reservation_eligible = true;
    depot.projected.ai_base_spacing = 2;
    auto& drone = wall_field::add_type(*rules_, ObjectCategory::Aircraft, "DRONE", 50, 20);
    drone.building_services.spawned = true;
    drone.movement.locomotor = rules::locomotor_type::LocomotorKind::Fly;
  }

  // The fixed seed makes each match start from the same random state. The match shares rules_ with
  // the fixture, so a test can change a type after building and see the effect. A failed build is
  // reported and returns null, which the callers check before going on.
  std::unique_ptr<sim::match::Match> build() {
    auto store = open();
    auto built = sim::match::build_match(rules_, store, "field.map", {.seed = 7});
    EXPECT_TRUE(built) << (built ? "" : built.error().message());
    return built ? std::move(*built) : nullptr;
  }

  // Returns a constructed entity that is not yet in the world's store; a test that needs it there
  // passes it to store_spawned_limbo. The result has two layers: the outer one reports an error,
  // the inner one is empty when the type name is unknown. Either case fails the test and gives
  // back a default entity.
  static GameEntity made(sim::match::Match& match, std::string_view type, std::string_view owner = "Neutral") {
    auto made =
        construction::construct_runtime_techno(match.world(), type, match.world().interner.intern(owner),
                                               {.cell_x = 4, .cell_y = 5, .z = 0, .facing = 0x40}, match.rules());
    EXPECT_TRUE(made && made->has_value()) << type;
    return made && made->has_value() ? std::move(**made) : GameEntity{};
  }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
};

TEST_F(LifecycleStepsTest, AConstructedTechnoGetsItsTypesComponentsAndProjection) {
  auto match = build();
  ASSERT_NE(match, nullptr);

  const GameEntity rover = made(*match, "ROVER");
  // The rate is the capped value times 256: 127 * 256 = 32512, which is 0x7F00.
  EXPECT_EQ(rover.body_facing.rot_per_frame, 127 * 256) << "ROT 200 is capped at 127";
  ASSERT_TRUE(rover.barrel_facing.has_value());
  EXPECT_EQ(rover.barrel_facing->rot_per_frame, 127 * 256) << "the turret turns at the body's rate";
  // The facing 0x40 passed in by made() becomes the high byte of the 16-bit facing, 0x40 * 256 =
  // 0x4000.
  EXPECT_EQ(rover.barrel_facing->current, 0x4000);
  ASSERT_TRUE(rover.seldom->ammo.has_value());
  EXPECT_EQ(std::pair(rover.seldom->ammo->current, rover.seldom->ammo->max), std::pair(1, 3));
  ASSERT_TRUE(rover.locomotor.has_value());
  EXPECT_EQ(rover.locomotor->kind, rules::locomotor_type::LocomotorKind::Drive);
  EXPECT_EQ(rover.seldom->sight.range, 10) << "sight 14 is capped at 10";
  EXPECT_EQ(rover.seldom->crushable_facts, (lifecycle::CrushableFacts{true, false}));
  EXPECT_FALSE(rover.seldom->removal_facts.occupier);

  const GameEntity trooper = made(*match, "TROOPER");
  // If the type's own rate were used, this would be 5 * 256 = 1280 instead.
  EXPECT_EQ(trooper.body_facing.rot_per_frame, components::kInfantryTurnRate) << "infantry turn at 0x7F00";
  EXPECT_FALSE(trooper.barrel_facing.has_value());
  EXPECT_FALSE(trooper.seldom->ammo.has_value()) << "unlimited ammunition keeps no record";
  EXPECT_FALSE(trooper.seldom->sub_cell.held) << "a runtime construction clears the latch";
  // The type's sight of -3 is raised to 0, the lower end of the range whose upper end is 10.
  EXPECT_EQ(trooper.seldom->sight.range, 0);
  EXPECT_TRUE(trooper.seldom->removal_facts.occupier);

  const GameEntity depot = made(*match, "DEPOT");
  EXPECT_EQ(depot.seldom->radio_contacts->slots.size(), 1u) << "a dock capacity of 0 still gives one contact";
  EXPECT_FALSE(depot.locomotor.has_value());

  EXPECT_TRUE(made(*match, "DRONE").seldom->type_facts.spawned_non_missile_aircraft);
  // The match reads this same rule set, so the next drone constructed already counts as a missile
  // and loses the flag.
  rules_->objects[3].combat.missile_spawn = true;
  EXPECT_FALSE(made(*match, "DRONE").seldom->type_facts.spawned_non_missile_aircraft);
}

TEST_F(LifecycleStepsTest, AnUnknownNameBuildsNothingAndDrawsNothing) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  // These snapshots are compared at the end. A failed construction that drew a random number or
  // used up an id would shift the results of everything built after it.
  const auto rng = world.scenario_rng.state();
  const auto next = world.substrate.next_stable_object_id;
  const auto owner = world.interner.intern("Neutral");
  const auto names = world.interner.size();
  // Looking up by text must not add the name to the interner, or a mistyped name would grow the
  // table for good.
  auto by_text = construction::construct_runtime_techno(world, std::string_view("NOSUCH"), owner, {}, match->rules());
  ASSERT_TRUE(by_text);
  EXPECT_FALSE(by_text->has_value());
  EXPECT_EQ(world.interner.size(), names) << "nothing interned";
  // Here the test interns the name itself, so the table's size is no longer compared; only the
  // random state and the next id are.
  auto by_id =
      construction::construct_runtime_techno(world, world.interner.intern("NOSUCH"), owner, {}, match->rules());
  ASSERT_TRUE(by_id);
  EXPECT_FALSE(by_id->has_value());
  EXPECT_EQ(world.scenario_rng.state(), rng);
  EXPECT_EQ(world.substrate.next_stable_object_id, next);

  // A known name's text reuses its entry.
  const auto rover = world.interner.intern("ROVER");
  auto built = construction::construct_runtime_techno(world, std::string_view("ROVER"), owner, {}, match->rules());
  ASSERT_TRUE(built && built->has_value());
  EXPECT_EQ((*built)->type_ref, rover);
}

TEST_F(LifecycleStepsTest, AMapPlacedInfantrySitsOnItsSubCellAndABridgePlacementIsOnTheBridge) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  GameEntity trooper = made(*match, "TROOPER");
  // Runtime construction left the sub-cell latch clear, so the held spot seen below comes from
  // this second install with its map placement origin.
  components::install_techno_components(world, trooper, &rules_->objects[1], match->rules(),
                                        {.kind = components::kMapPlacementOnBridge, .level = 0, .sub_cell = 3});
  EXPECT_EQ(trooper.seldom->sub_cell, (sim::movement::infantry_action::InfantrySpot{true, 3}));
  // The entity's position inside the cell must agree with the spot it claims, so both are compared
  // with the same offset table.
  const auto offset = util::lepton::subcell_offset(3);
  EXPECT_EQ(trooper.position.sub_x.whole(), offset[0]);
  EXPECT_EQ(trooper.position.sub_y.whole(), offset[1]);
  EXPECT_TRUE(trooper.on_bridge.value);

  GameEntity plain = made(*match, "TROOPER");
  // A null type is accepted here, and the plain map placement leaves the bridge flag off.
  components::install_techno_components(world, plain, nullptr, match->rules(), {.kind = components::kMapPlacement});
  EXPECT_FALSE(plain.on_bridge.value);
}

TEST_F(LifecycleStepsTest, TheProjectionCopiesTheOnyxMultiplierOnlyWhenItIsNotOne) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  GameEntity rover = made(*match, "ROVER");
  auto& type = rules_->objects[0];
  // The switch is turned on after the rover was constructed, so the refresh below is what has to
  // apply it.
  rules_->reads_onyx_way = true;
  lifecycle::type_projection::refresh_type_projection(rover, &type, *rules_);
  EXPECT_FALSE(rover.seldom->onyx->factory_plant_multiplier.has_value()) << "1.0 changes nothing";
  // The value is given as raw double bits, where 0x3FE0000000000000 is exactly 0.5, so the
  // comparison does not depend on rounding.
  type.bound.production.factory_plant_multiplier = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull);
  lifecycle::type_projection::refresh_type_projection(rover, &type, *rules_);
  ASSERT_TRUE(rover.seldom->onyx->factory_plant_multiplier.has_value());
  EXPECT_EQ(rover.seldom->onyx->factory_plant_multiplier->bits(), 0x3FE0000000000000ull) << "0.5";
  // Outside Onyx rules, and for buildings, nothing is copied.
  rules_->reads_onyx_way = false;
  // A fresh rover is needed because the first one already holds 0.5. The type still says 0.5, so
  // an empty value here can only be due to the switch.
  GameEntity other = made(*match, "ROVER");
  lifecycle::type_projection::refresh_type_projection(other, &type, *rules_);
  EXPECT_FALSE(other.seldom->onyx->factory_plant_multiplier.has_value());
}

TEST_F(LifecycleStepsTest, AnEvacuationCivilianIsAStoredCivilianInfantryThatIsNoNominalSurvivor) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  const std::uint64_t trooper = construction::store_spawned_limbo(world, made(*match, "TROOPER"));
  const std::uint64_t rover = construction::store_spawned_limbo(world, made(*match, "ROVER"));
  EXPECT_TRUE(construction::is_evacuation_civilian(world, trooper, match->rules()));
  EXPECT_FALSE(construction::is_evacuation_civilian(world, rover, match->rules()));
  // An id that is not in the store gives a plain false, so callers need not check that the entity
  // still exists.
  EXPECT_FALSE(construction::is_evacuation_civilian(world, 999, match->rules()));
  // Changing only this field on an entity that just passed shows that being a nominal survivor is
  // enough to rule it out.
  world.substrate.store.get_mut(trooper)->seldom->nominal_survivor = true;
  EXPECT_FALSE(construction::is_evacuation_civilian(world, trooper, match->rules()));
}

TEST_F(LifecycleStepsTest, ObjectsJoinTheLogicListOnceWithTheirFlagAndLeaveWithIt) {
  namespace logic = sim::world::lifecycle::logic_objects;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  const std::uint64_t rover = construction::store_spawned_limbo(world, made(*match, "ROVER"));
  sim::voxel_anim::VoxelAnimObject piece;
  // The voxel animation gets its id by hand, 500. Id 777, used below, is in neither store, so it
  // has no kind and cannot be registered.
  piece.stable_id = 500;
  piece.lifecycle.object_alive = true;
  world.substrate.voxel_anims.insert(piece);

  EXPECT_EQ(logic::classify_object(world, rover), lifecycle::ObjectKind::Entity);
  EXPECT_EQ(logic::classify_object(world, 500), lifecycle::ObjectKind::VoxelAnim);
  EXPECT_FALSE(logic::classify_object(world, 777).has_value());
  EXPECT_FALSE(logic::register_logic_object(world, 777));

  // The size is compared with a snapshot because the match may already have objects in its list.
  const std::size_t before = world.logic.size();
  EXPECT_TRUE(logic::register_logic_object(world, rover));
  EXPECT_TRUE(logic::register_logic_object(world, rover)) << "the second call sees the flag";
  EXPECT_EQ(world.logic.size(), before + 1);
  EXPECT_TRUE(logic::logic_membership_flag(world, rover, lifecycle::ObjectKind::Entity));

  // Revealing does several things at once: it ends limbo, marks the cell, sets the membership flag
  // and appends the id to the end of the logic list.
  EXPECT_TRUE(logic::reveal_voxel_anim(world, 500));
  EXPECT_FALSE(world.substrate.voxel_anims.get(500)->lifecycle.in_limbo);
  EXPECT_TRUE(world.substrate.voxel_anims.get(500)->lifecycle.cell_marked);
  EXPECT_TRUE(world.substrate.voxel_anims.get(500)->in_logic_vector);
  EXPECT_EQ(world.logic.ids().back(), 500u);

  EXPECT_TRUE(logic::leave_logic(world, rover));
  EXPECT_FALSE(logic::logic_membership_flag(world, rover, lifecycle::ObjectKind::Entity));
  EXPECT_FALSE(world.logic.membership(rover).has_value());
  EXPECT_FALSE(logic::leave_logic(world, rover)) << "leaving twice leaves once";
  // Registering as a passenger works again after the rover has left, but it is refused for the
  // voxel animation even though that is a known object.
  EXPECT_TRUE(logic::register_open_topped_passenger(world, rover));
  EXPECT_FALSE(logic::register_open_topped_passenger(world, 500)) << "not an entity";

  // An id listed without its flag is a member that gains the flag.
  world.logic.leave(rover);
  // Clearing the flag by hand and then joining the list directly makes the two records disagree.
  // Registration must settle this by setting the flag, not by failing.
  world.substrate.store.get_mut(rover)->seldom->logic_member = false;
  world.logic.join(rover);
  EXPECT_TRUE(logic::register_logic_object(world, rover));
  EXPECT_TRUE(logic::logic_membership_flag(world, rover, lifecycle::ObjectKind::Entity));
}

TEST(PlacementRectTest, TheBandGrowsBySpacingAndTheRepairScansFiveSpacings) {
  // The band starts one spacing before the origin and adds two to each side: 10 - 2 = 8, 20 - 2 =
  // 18, 3 + 4 = 7 and 2 + 4 = 6.
  EXPECT_EQ(placement::reservation_rect({10, 20}, 3, 2, 2), (placement::Rect{8, 18, 7, 6}));
  // The repair area starts two spacings before the origin, at 6 and 16, and adds five to each
  // side: 3 + 10 = 13 and 2 + 10 = 12.
  EXPECT_EQ(placement::repair_rect({10, 20}, 3, 2, 2), (placement::Rect{6, 16, 13, 12}));
  // The origin is computed in 16 bits and widened as a signed number.
  EXPECT_EQ(placement::reservation_rect({1, 0}, 1, 1, 3).x, -2);
}

TEST_F(LifecycleStepsTest, ARevealedBuildingMarksItsFoundationAndBandAndLimboTakesThemOff) {
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  const auto owner = world.interner.intern("Alpha");
  // The house is registered only if the match does not have it yet, so the test works in either
  // case.
  if (!world.houses.contains(owner)) {
    ASSERT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(owner, 0, std::nullopt, false, 0, 10)));
  }
  const auto house = placement::base_reservation_house_index(world, owner);
  ASSERT_TRUE(house.has_value());
  EXPECT_FALSE(placement::base_reservation_house_index(world, world.interner.intern("Nobody")).has_value());

  FrameInputs inputs{match->rules(), {}, 0, {}};
  // The context below keeps a pointer to this object's mark host, so the services must outlive
  // each use of the context.
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  // Stores a new depot in limbo and reveals it at the given cell. The requested cell replaces the
  // 4, 5 that made() constructs with.
  const auto reveal_at = [&](std::uint16_t x, std::uint16_t y) {
    const std::uint64_t id = construction::store_spawned_limbo(world, made(*match, "DEPOT", "Alpha"));
    lifecycle::RevealRequest request;
    request.position.rx = x;
    request.position.ry = y;
    EXPECT_EQ(lifecycle::entity_reveal(world, id, request, context), lifecycle::RevealOutcome{lifecycle::Revealed{1}});
    return id;
  };
  const std::uint64_t depot = reveal_at(10, 20);
  // Each house owns one bit of a cell's reservation mask, so two buildings of the same house share
  // it. That is why removing one band needs care where bands overlap.
  const auto bit = sim::occupancy::HouseMask{1} << *house;
  const auto reserved = [&](int x, int y) {
    return (world.substrate.base_reservations.raw_mask(world.resolved_terrain_grid(), x, y) & bit) != 0;
  };
  // The foundation covers x 10 to 12 and y 20 to 21. Each cell must list the building as an
  // occupant and also carry the foundation bit in the raw record.
  for (int y = 20; y < 22; ++y) {
    for (int x = 10; x < 13; ++x) {
      EXPECT_TRUE(world.substrate.occupancy.contains_entity(x, y, depot)) << x << "," << y;
      ASSERT_NE(world.substrate.raw_occupation.cells().get(x, y), nullptr);
      EXPECT_EQ(world.substrate.raw_occupation.cells().get(x, y)->ground & sim::occupancy::kFoundationBit,
                sim::occupancy::kFoundationBit);
    }
  }
  EXPECT_FALSE(world.substrate.occupancy.contains_entity(13, 20, depot));
  const auto path_open = [&](std::uint16_t x, std::uint16_t y) { return match->path_grid()->cell(x, y)->open; };
  EXPECT_FALSE(path_open(10, 20) || path_open(12, 21)) << "the foundation is closed to movement";
  EXPECT_TRUE(path_open(13, 20) && path_open(10, 22));
  EXPECT_TRUE(world.structure_navigation_cells.contains({12, 21}));
  // The band is 7 by 6 from 8, 18, so its last cell is 8 + 7 - 1 = 14 across and 18 + 6 - 1 = 23
  // down. The next line checks the cells just outside it.
  EXPECT_TRUE(reserved(8, 18) && reserved(14, 23)) << "the band's corners";
  EXPECT_FALSE(reserved(7, 18) || reserved(15, 23));
  // The owner change takes the marks off and puts them back through the
  // match's lifecycle role, cell by cell.
  sim::roles::Lifecycle& role = *match->frame_roles().lifecycle;
  // Comparing the whole state hash also catches a mark that the separate checks do not look at.
  const auto marks = world.state_hash();
  role.unmark_entity_remove(world, depot);
  EXPECT_FALSE(world.substrate.occupancy.contains_entity(10, 20, depot));
  EXPECT_FALSE(world.substrate.store.get(depot)->lifecycle.cell_marked);
  // The put runs in a fixed order: begin, then each cell by index, then finish. The cell count is
  // 3 * 2 = 6 while the put is open and drops to 0 once it is finished.
  role.begin_mark_entity_put(world, depot);
  ASSERT_EQ(role.building_cells(world, depot), 6u);
  for (std::size_t cell = 0; cell < 6; ++cell) role.mark_building_cell_put(world, depot, cell);
  role.finish_building_put(world, depot);
  EXPECT_TRUE(world.substrate.store.get(depot)->lifecycle.cell_marked);
  EXPECT_EQ(world.state_hash(), marks) << "put back as they were";
  EXPECT_EQ(role.building_cells(world, depot), 0u) << "the finished put is let go";
  // A second put is refused and changes nothing.
  EXPECT_FALSE(
      placement::begin_building_put(world, depot, match->rules(), placement::DisplayOf(services.foot_mark_host()))
          .has_value());

  // A neighbour whose band overlaps keeps its whole band when the first one
  // leaves the map.
  const std::uint64_t neighbour = reveal_at(16, 20);
  ASSERT_TRUE(lifecycle::techno_limbo_with_context(world, depot, context));
  EXPECT_FALSE(world.substrate.store.get(depot)->lifecycle.cell_marked);
  EXPECT_FALSE(world.substrate.occupancy.contains_entity(10, 20, depot));
  // A cell without marks has no record at all, so code reading the raw occupation must expect
  // null.
  EXPECT_EQ(world.substrate.raw_occupation.cells().get(10, 20), nullptr) << "an emptied record is pruned";
  EXPECT_TRUE(path_open(10, 20) && path_open(12, 21)) << "the foundation is open again";
  EXPECT_FALSE(world.structure_navigation_cells.contains({12, 21}));
  EXPECT_FALSE(path_open(16, 20)) << "the neighbour's cells stay closed";
  EXPECT_FALSE(reserved(8, 18)) << "the band is released";
  // Cell 14, 18 lies in the shared column. Releasing the first band clears the house bit there, so
  // the neighbour's band has to be laid again for this to hold.
  EXPECT_TRUE(reserved(14, 18) && reserved(20, 23)) << "the neighbour's band is whole again";
  EXPECT_TRUE(world.substrate.occupancy.contains_entity(16, 20, neighbour));
  EXPECT_FALSE(
      placement::unmark_building_remove(world, depot, match->rules(), placement::DisplayOf(services.foot_mark_host())))
      << "an unmarked building has nothing to remove";
}

TEST_F(LifecycleStepsTest, HousesDiscoverObjectsThroughTheNetworkMask) {
  namespace discovery = sim::world::lifecycle::discovery;
  auto match = build();
  ASSERT_NE(match, nullptr);
  Simulation& world = match->world();
  // Registration order decides the bits, because human houses are ranked in house order.
  const auto house = [&](std::string_view name, bool human) {
    const auto id = world.interner.intern(name);
    EXPECT_TRUE(world.houses.register_house(sim::house::HouseState::fresh(id, 0, std::nullopt, human, 0, 10)));
    return id;
  };
  const auto ann = house("Ann", true);
  const auto cpu = house("Cpu", false);
  const auto bob = house("Bob", true);
  // The entity is constructed for the neutral house and handed to the real owner before it is
  // stored.
  const auto store = [&](std::string_view type, sim::intern::InternedId owner) {
    GameEntity e = made(*match, type);
    e.owner = owner;
    return construction::store_spawned_limbo(world, std::move(e));
  };
  const std::uint64_t rover = store("ROVER", cpu);
  world.substrate.store.get_mut(rover)->mission.current = discovery::kAmbush;
  const auto& history = world.substrate.store.get(rover)->seldom->discovery;
  // By default no extra mask is given and nobody listens. An error fails the test and then reads
  // as nothing having happened.
  const auto discover = [&](std::uint64_t id, sim::intern::InternedId by, std::uint32_t mask = 0,
                            bool listens = false) {
    auto tail = discovery::discover_techno_with_tail(world, id, by, mask, listens, match->rules());
    EXPECT_TRUE(tail) << (tail ? "" : tail.error().message());
    return tail.value_or(discovery::NothingHappened{});
  };

  // Outside a network game nothing is recorded.
  EXPECT_EQ(discover(rover, ann), discovery::DiscoveryTail{discovery::NothingHappened{}});
  // From here on the same calls are made in a network game, so discoveries are recorded.
  world.session.game_mode = sim::scenario_session::ScenarioGameMode::Lan;
  const auto bit = [&](sim::intern::InternedId id) { return *lifecycle::network_discovery_view_bit(world, id); };
  EXPECT_FALSE(bit(cpu).has_value()) << "a computer house has no bit";
  ASSERT_TRUE(bit(bob).has_value());
  // Cpu was registered between the two but is skipped in the ranking, so Bob's bit directly
  // follows Ann's. Comparing relative to Ann's bit holds even if the match already had human
  // houses.
  EXPECT_EQ(*bit(bob), *bit(ann) << 1) << "the second human house in house order";

  // A human house's discovery sets its bit, once, and wakes nothing.
  EXPECT_EQ(discover(rover, ann), discovery::DiscoveryTail{discovery::Discovered{}});
  EXPECT_EQ(history.network_human_discovery, *bit(ann));
  EXPECT_TRUE(*discovery::techno_discovered_by_viewer(world, rover, ann));
  EXPECT_FALSE(*discovery::techno_discovered_by_viewer(world, rover, bob));
  EXPECT_TRUE(world.houses.at(cpu).discovered_by_current_house) << "the owner learns of the viewer";
  // The bit is already set, so repeating the discovery reports nothing. This keeps one object from
  // being announced twice to the same house.
  EXPECT_EQ(discover(rover, ann), discovery::DiscoveryTail{discovery::NothingHappened{}});
  // The rover is in ambush too, yet no mission is queued, since a human viewer does not wake it.
  EXPECT_EQ(world.substrate.store.get(rover)->mission.queued, -1);

  // A computer house marks the other flag and wakes an ambush: Hunt.
  const std::uint64_t lurker = store("ROVER", ann);
  world.substrate.store.get_mut(lurker)->mission.current = discovery::kAmbush;
  EXPECT_EQ(discover(lurker, cpu), discovery::DiscoveryTail{discovery::Discovered{}});
  EXPECT_TRUE(world.substrate.store.get(lurker)->seldom->discovery.network_other_discovery);
  EXPECT_EQ(world.substrate.store.get(lurker)->mission.queued, discovery::kHunt);

  // A mask adds the human houses' bits at once; a listened-to object's
  // discovery by a viewer that does not own it waits for its event, except
  // while the scenario is set up.
  const std::uint64_t heard = store("ROVER", cpu);
  // The answer is deferred, but the bits are not: both are already in the history when the call
  // returns.
  EXPECT_EQ(discover(heard, bob, *bit(ann) | *bit(bob), true),
            discovery::DiscoveryTail{(discovery::DeferredDiscovery{bob, heard})});
  EXPECT_EQ(world.substrate.store.get(heard)->seldom->discovery.network_human_discovery, *bit(ann) | *bit(bob));
  // A new rover is needed because the last one already carries Bob's bit and would report nothing.
  // A nonzero set-up depth makes the discovery immediate even with a listener.
  const std::uint64_t quiet = store("ROVER", cpu);
  world.scenario_init_depth = 1;
  EXPECT_EQ(discover(quiet, bob, 0, true), discovery::DiscoveryTail{discovery::Discovered{}});
  world.scenario_init_depth = 0;

  // A quiet building opens when its computer owner discovers it; one with a
  // docked unit does not; either way the owner's tech tree is rechecked.
  rules_->objects[2].projected.type_array_index = 6;
  const std::uint64_t depot = store("DEPOT", cpu);
  // Cleared first, so that the true value checked below must come from the discovery.
  world.houses.get_mut(cpu)->tech_recheck = false;
  EXPECT_EQ(discovery::building_discovery_tail(world, depot, cpu, false, match->rules()),
            std::optional(discovery::GrandOpening{false, depot}));
  // The building's type array index, set to 6 above, is recorded as the owner's last built type.
  EXPECT_EQ(world.houses.at(cpu).last_built_types[3], 6);
  EXPECT_TRUE(world.houses.at(cpu).tech_recheck);
  EXPECT_FALSE(discovery::building_discovery_tail(world, depot, ann, false, match->rules()).has_value())
      << "another house's discovery of a computer's building";
  // The depot has a single contact slot, and putting the rover there counts as a docked unit.
  world.substrate.store.get_mut(depot)->seldom->radio_contacts.write().slots[0] = rover;
  EXPECT_FALSE(discovery::building_discovery_tail(world, depot, cpu, false, match->rules()).has_value());

  // A building marked on the map is discovered by every human house that
  // has not seen it, in one mask; Ann, who does not own it, is the viewer.
  EXPECT_EQ(*discovery::player_discovery_viewer(world, depot),
            std::optional(discovery::Viewer{ann, *bit(ann) | *bit(bob)}));
  FrameInputs inputs{match->rules(), {}, 0, {}};
  sim::world::movement_wiring::WorldModuleServices services(world, inputs, match->movement());
  lifecycle::UninitContext context{.rules = &match->rules(), .marks = &services.foot_mark_host()};
  lifecycle::RevealRequest request;
  request.position.rx = 20;
  request.position.ry = 20;
  // No discovery call is made here; revealing the building on the map is enough to trigger it.
  ASSERT_EQ(lifecycle::entity_reveal(world, depot, request, context), lifecycle::RevealOutcome{lifecycle::Revealed{1}});
  EXPECT_EQ(world.substrate.store.get(depot)->seldom->discovery.network_human_discovery, *bit(ann) | *bit(bob));
  EXPECT_FALSE(discovery::player_discovery_viewer(world, depot)->has_value()) << "nobody is left to discover it";
}

}  // namespace
