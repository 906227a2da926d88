/*
 * Checks that the per-entity digests behind the world state hash match on the serial and pooled
 * routes and react to the fields meant to count. Objects built with fixed values go into an
 * EntityStore, stored_objects lists them, and entity_digests returns one 64-bit value per listed
 * object in the same order. Sensitivity tests compare a changed clone with its baseline, while
 * layout tests write the expected sequence by hand into a StateHasher and compare the finished
 * values, which pins order and codes. World-level tests then confirm that the digests and bombs
 * reach Simulation::state_hash.
 */
#include "sim/world/world_hash_entity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash.h"
#include "sim/world/world_hash_dummy.h"
#include "sim/world/world_hash_map_stores.h"
#include "sim/world/world_hash_stores.h"

namespace {

using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::BuildingPart;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::scenario_session::ScenarioGameMode;
using sim::scenario_session::ScenarioSession;
using sim::world::Simulation;
using util::native_x87::NativeF64Bits;
namespace world_hash = sim::world::world_hash;

// Builds the baseline object from fixed arguments, so two calls with the same id and category are
// interchangeable. The change cases further down rely on these values: owner 3, health 300 and
// type 9 must differ from what those cases assign, or their digests would not move.
GameEntity make(std::uint64_t id, EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(id, 7, 10 + id % 50, 20, 1, 64, InternedId{3}, 300,
                                                        InternedId{9}, category, 0, 6, false, 500, 0xBEEF);
}

// Ids run from 1 to count, so the object with id n sits at index n - 1 of the digest vectors.
// Categories cycle by id % 4: id 1 is Infantry, 2 Structure, 3 Aircraft, 4 Unit, then Infantry
// again.
void fill(EntityStore& store, std::uint64_t count) {
  static constexpr EntityCategory kCategories[] = {EntityCategory::Unit, EntityCategory::Infantry,
                                                   EntityCategory::Structure, EntityCategory::Aircraft};
  for (std::uint64_t id = 1; id <= count; ++id) {
    HotRow hot;
    // Gives neighbouring rows different counters, so a digest that picked up another object's hot
    // row would not match.
    hot.body_frame_counter = static_cast<std::uint32_t>(id);
    store.insert_with_hot(make(id, kCategories[id % 4]), hot);
  }
}

// Digests one object in a store of its own, with no bombs and a default hot row. The object is
// cloned in, so the caller can go on using it as a baseline. A difference between two results can
// come only from the object or the game mode.
std::uint64_t digest_of(const GameEntity& object, ScenarioGameMode mode = ScenarioGameMode::Skirmish) {
  EntityStore store;
  store.insert_with_hot(object.clone(), HotRow{});
  const auto objects = world_hash::stored_objects(store);
  return world_hash::entity_digests(store, {}, ScenarioSession{.game_mode = mode}, objects).at(0);
}

TEST(EntityDigests, SameWhateverThePoolSize) {
  EntityStore store;
  fill(store, 40);
  const ScenarioSession session{.binary_frame = 12};
  const auto objects = world_hash::stored_objects(store);
  // The serial result is the reference; the other routes must reproduce it element by element, not
  // merely contain the same values.
  const std::vector<std::uint64_t> serial = world_hash::entity_digests_serial(store, {}, session, objects);
  ASSERT_EQ(serial.size(), objects.size());
  EXPECT_EQ(world_hash::entity_digests(store, {}, session, objects), serial);
  for (const std::size_t threads : {1u, 2u, 4u}) {
    // A fresh pool is built for each thread count and destroyed at the end of the pass. The
    // assertion leaves the test if building failed, so the double dereference below, first the
    // result and then the pointer it holds, has something to reach.
    auto pool = sim::parallel::WorkerPool::build({.threads = threads});
    ASSERT_TRUE(pool.has_value());
    EXPECT_EQ(world_hash::entity_digests_on(**pool, store, {}, session, objects), serial) << threads;
  }
}

TEST(EntityDigests, PoolRouteAtTheThresholdKeepsStoreOrder) {
  EntityStore store;
  // Fills the store to exactly the threshold, the boundary count at which the choice of route
  // matters.
  fill(store, world_hash::kEntityDigestPoolThreshold);
  const ScenarioSession session;
  const auto objects = world_hash::stored_objects(store);
  EXPECT_EQ(world_hash::entity_digests(store, {}, session, objects),
            world_hash::entity_digests_serial(store, {}, session, objects));
  // One short: the objects are not the whole store, so rows are looked up by id.
  const std::span<const GameEntity* const> fewer(objects.data(), objects.size() - 1);
  const std::vector<std::uint64_t> all = world_hash::entity_digests(store, {}, session, objects);
  // Leaving out the last object must drop just the last digest. A digest therefore may not depend
  // on how many objects are listed or on which way its hot row was found.
  EXPECT_EQ(world_hash::entity_digests(store, {}, session, fewer), std::vector(all.begin(), all.end() - 1));
}

// Rebuilds the whole state hash step by step. The calls must follow the order in which state_hash
// folds its sections, since the hasher is sensitive to sequence; a section added to or moved
// within the world fold needs the same change here.
TEST(EntityDigests, WholeWorldFoldTakesThePoolDigestsInStoreOrder) {
  Simulation world = Simulation::construct(ScenarioSession{.seed = 3, .binary_frame = 4});
  fill(world.substrate.store, world_hash::kEntityDigestPoolThreshold);
  // Arms object 9 so that the comparison also covers bombs: the hand-made fold passes world.bombs
  // below, and the hashes agree only if the world does likewise.
  world.bombs[9] = sim::bomb::Bomb{};
  util::state_hasher::StateHasher by_hand;
  world.fold_before_fog(by_hand);
  const std::vector<std::uint64_t> fog_digests = world.map_stores->fog.plane_digests();
  world_hash::fold_fog_through_projectiles(by_hand, {.bridge_flags = world.real_cell_bridge_flags_0x1180,
                                                     .dynamic_cells = world.dynamic_terrain_cells,
                                                     .fog = &world.map_stores->fog,
                                                     .fog_digests = fog_digests});
  world_hash::hash_overlay_grid(by_hand, world.overlay_grid());
  world_hash::hash_crate_authority(by_hand, {});
  world_hash::hash_smudge_grid(by_hand, world.smudge_grid());
  by_hand.write_u64(0);  // radiation: the next site id
  by_hand.write_u64(0);  // no projectiles
  world_hash::hash_shared_cell_dummy(world.substrate.projectiles, nullptr, world.shared_cell_dummy, false, by_hand);
  world_hash::hash_waves(by_hand, world.map_stores->active_wave_links, world.map_stores->waves);
  by_hand.write_u8(0);  // the superweapons: a fresh lightning storm
  const auto objects = world_hash::stored_objects(world.substrate.store);
  // The digests go in as plain 64-bit values in store order, with no count in front of them,
  // unlike the empty collections around them, which contribute a zero.
  for (const std::uint64_t each :
       world_hash::entity_digests_serial(world.substrate.store, world.bombs, world.session, objects)) {
    by_hand.write_u64(each);
  }
  by_hand.write_u64(0);  // no animations
  by_hand.write_u64(0);  // no particle systems
  // The session's identity over no houses, then its pixel conversion bounds.
  world.session.fold_identity({}, by_hand);
  by_hand.write_i32(472);
  by_hand.write_i32(448);
  EXPECT_EQ(world.state_hash(), by_hand.finish());
}

// Applies one change at a time to a clone of the baseline and expects a different digest. A new
// folded field gets a row here, with a value that differs from what make produces.
TEST(EntityDigests, EachFoldedFieldChangesTheDigest) {
  struct Case {
    const char* what;
    void (*change)(GameEntity&);
  };
  // Several rows assign 0 on purpose: factory country 0, upgrade id 0 or water-like zero values
  // must not hash the same as the default they replace. Limbo is flipped instead of set, so the
  // row works whatever its starting value.
  const Case cases[] = {
      {"stable id", [](GameEntity& e) { e.stable_id = 5; }},
      {"health", [](GameEntity& e) { e.health.current = 299; }},
      {"owner", [](GameEntity& e) { e.owner = InternedId{4}; }},
      {"initial owner", [](GameEntity& e) { e.seldom->initial_owner = InternedId{8}; }},
      {"type", [](GameEntity& e) { e.type_ref = InternedId{10}; }},
      {"category", [](GameEntity& e) { e.category = EntityCategory::Infantry; }},
      {"cell", [](GameEntity& e) { e.position.ry += 1; }},
      {"sub-cell", [](GameEntity& e) { e.position.sub_y.bits = 1; }},
      {"exact height", [](GameEntity& e) { e.position.exact_z_leptons = 0; }},
      {"body facing", [](GameEntity& e) { e.body_facing.current = 1; }},
      {"facing start", [](GameEntity& e) { e.body_facing.start_frame = 0; }},
      {"barrel", [](GameEntity& e) { e.seldom->barrel_elevation.rot_per_frame = 0; }},
      {"limbo", [](GameEntity& e) { e.lifecycle.in_limbo = !e.lifecycle.in_limbo; }},
      {"deactivated", [](GameEntity& e) { e.deactivated.value = true; }},
      {"price", [](GameEntity& e) { e.seldom->production_start_price = 100; }},
      {"useless", [](GameEntity& e) { e.seldom->useless = true; }},
      {"ammo", [](GameEntity& e) { e.seldom->ammo.emplace(); }},
      {"object group", [](GameEntity& e) { e.seldom->object_group = 2; }},
      {"follower", [](GameEntity& e) { e.seldom->is_unit_follower = true; }},
      {"should be dead", [](GameEntity& e) { e.seldom->should_be_dead = true; }},
      {"on carryall", [](GameEntity& e) { e.seldom->on_carryall = true; }},
      {"mission only", [](GameEntity& e) { e.seldom->mission_only = true; }},
      {"delivery without base", [](GameEntity& e) { e.unit_delivery_no_base = true; }},
      {"sonar timer",
       [](GameEntity& e) {
         // The duration has to be nonzero. A timer of {-1, 0} folds like an untouched one, so with
         // 0 this row would see no change.
         e.seldom->onyx.write().sonar_timer = sim::timer::CdTimer{-1, 5};
       }},
      {"dock timers", [](GameEntity& e) { e.seldom->onyx.write().onyx_dock_reload_timers = {0}; }},
      {"factory country", [](GameEntity& e) { e.seldom->onyx.write().original_factory_country = 0; }},
      {"on bridge", [](GameEntity& e) { e.on_bridge.value = true; }},
      {"mission leaf", [](GameEntity& e) { e.mission_leaf = sim::mission::leaf::UnitMissionLeaf{.deployed = 1}; }},
      {"cash upgrade timer",
       [](GameEntity& e) {
         e.seldom->onyx.write().cash_upgrade_timers[2] = sim::timer::CdTimer{-1, 5};
       }},
      {"installed upgrade", [](GameEntity& e) { e.building.write().building_upgrades.types[1] = InternedId{0}; }},
      {"plant multiplier",
       [](GameEntity& e) { e.seldom->onyx.write().factory_plant_multiplier = NativeF64Bits::from_bits(0); }},
      {"tracking latch", [](GameEntity& e) { e.seldom->house_tracking_latches.skip_infantry_total_on_add = true; }},
      {"tesla charger", [](GameEntity& e) { e.seldom->tesla_charger.active = true; }},
      {"attached armor",
       [](GameEntity& e) { e.seldom->onyx.write().attached_armor = NativeF64Bits::from_bits(0x3FF0000000000000); }},
      {"crate firepower",
       [](GameEntity& e) { e.seldom->crate_multipliers.write().firepower = NativeF64Bits::from_bits(0); }},
      {"attached firepower",
       [](GameEntity& e) { e.seldom->onyx.write().attached_firepower = NativeF64Bits::from_bits(0x3FF0000000000000); }},
      {"crate level", [](GameEntity& e) { e.seldom->crate_multipliers.write().extra_levels[3] = 1; }},
      {"placement timer",
       [](GameEntity& e) {
         // The baseline Unit has no building part, so this write also brings one into being. A
         // default part hashes as absent, which means the difference must come from the timer
         // itself.
         e.building.write().ai_placement_timer = sim::timer::CdTimer{-1, 5};
       }},
      {"behind animation", [](GameEntity& e) { e.retain_behind_anim(0); }},
      {"parachute", [](GameEntity& e) { e.fall.write().parachute_animation = 0; }},
  };
  const GameEntity base = make(1, EntityCategory::Unit);
  const std::uint64_t before = digest_of(base);
  for (const Case& c : cases) {
    // Starts again from the baseline in each pass, so changes do not pile up and a failure points
    // to the single field named in the message.
    GameEntity changed = base.clone();
    c.change(changed);
    EXPECT_NE(digest_of(changed), before) << c.what;
  }
}

TEST(EntityDigests, ABombFoldsOnlyIntoItsCarrier) {
  EntityStore store;
  fill(store, 3);
  const auto objects = world_hash::stored_objects(store);
  const auto before = world_hash::entity_digests(store, {}, {}, objects);
  sim::bomb::BombList bombs;
  // The bomb list is keyed by the carrier's stable id: key 2 belongs to the digest at index 1, and
  // its neighbours at 0 and 2 must stay as they were.
  bombs[2] = sim::bomb::Bomb{};
  const auto carried = world_hash::entity_digests(store, bombs, {}, objects);
  EXPECT_EQ(carried[0], before[0]);
  EXPECT_NE(carried[1], before[1]);
  EXPECT_EQ(carried[2], before[2]);
  // Each folded field of the bomb counts; the others do not.
  const std::pair<const char*, void (*)(sim::bomb::Bomb&)> fields[] = {
      {"planter", [](sim::bomb::Bomb& b) { b.planter = 0; }},
      {"house", [](sim::bomb::Bomb& b) { b.planter_house = InternedId{1}; }},
      {"start", [](sim::bomb::Bomb& b) { b.start_frame = 1; }},
      {"end", [](sim::bomb::Bomb& b) { b.end_frame = 1; }},
  };
  for (const auto& [what, change] : fields) {
    sim::bomb::BombList changed = bombs;
    change(changed[2]);
    // Compares with the digest that already carries a default bomb. Against the unarmed digest the
    // check would pass through the bomb's mere presence, whatever the field did.
    EXPECT_NE(world_hash::entity_digests(store, changed, {}, objects)[1], carried[1]) << what;
  }
  sim::bomb::BombList seen = bombs;
  // seen_by stays outside the hash, so the whole vector must be equal, including the carrier's own
  // entry.
  seen[2].seen_by = 1;
  EXPECT_EQ(world_hash::entity_digests(store, seen, {}, objects), carried);

  Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
  fill(world.substrate.store, 3);
  // Taken before arming, so the last check compares the same world with and without its bomb and
  // shows that the bomb reaches the full state hash.
  const std::uint64_t unarmed = world.state_hash();
  world.bombs[2] = sim::bomb::Bomb{};
  EXPECT_TRUE(world.has_bomb(2));
  EXPECT_FALSE(world.has_bomb(1));
  EXPECT_NE(world.state_hash(), unarmed);
}

TEST(EntityDigests, AircraftAmmoFoldsTheWholeRecord) {
  GameEntity plane = make(1, EntityCategory::Aircraft);
  plane.seldom->ammo.emplace();
  // Cloned after the ammo record is created, so both planes have one and differ in dock alone. The
  // digest must therefore read inside the record and not just note that it exists.
  GameEntity docked = plane.clone();
  docked.seldom->ammo->dock = 4;
  EXPECT_NE(digest_of(plane), digest_of(docked));
}

// A part that exists but holds only defaults must hash like no part at all, so creating one
// without changing it leaves the digest alone. The assertion makes sure that the two objects
// really differ in presence.
TEST(EntityDigests, DefaultBuildingPartReadsAsAbsent) {
  const GameEntity absent = make(1, EntityCategory::Unit);
  ASSERT_FALSE(absent.building.is_present());
  GameEntity defaulted = absent.clone();
  defaulted.building = util::sparse::Sparse<BuildingPart>::filled(BuildingPart{});
  EXPECT_EQ(digest_of(defaulted), digest_of(absent));
}

TEST(EntityDigests, NetworkGamesFoldDiscovery) {
  const GameEntity object = make(1, EntityCategory::Unit);
  // The object has no discovery set, yet the two modes already differ: a network game folds the
  // discovery state even at its default.
  EXPECT_NE(digest_of(object, ScenarioGameMode::Skirmish), digest_of(object, ScenarioGameMode::Lan));
  // Equal digests for the two network modes show that the mode value itself is not folded; it
  // decides only whether discovery is included.
  EXPECT_EQ(digest_of(object, ScenarioGameMode::Lan), digest_of(object, ScenarioGameMode::Ruv));
  GameEntity discovered = object.clone();
  discovered.seldom->discovery.network_human_discovery = 1;
  EXPECT_EQ(digest_of(discovered, ScenarioGameMode::Skirmish), digest_of(object, ScenarioGameMode::Skirmish));
  EXPECT_NE(digest_of(discovered, ScenarioGameMode::Lan), digest_of(object, ScenarioGameMode::Lan));
}

TEST(EntityDigests, StoppedTimerOmitsItsSectionOnlyAtZeroDuration) {
  const GameEntity base = make(1, EntityCategory::Unit);
  GameEntity zero = base.clone();
  // A start of -1 marks the timer as stopped. With duration 0 its section is left out and the
  // digest equals the baseline; with duration 5, as below, the leftover duration is state and gets
  // folded.
  zero.seldom->auto_death_timer = sim::timer::CdTimer{-1, 0};
  GameEntity five = base.clone();
  five.seldom->auto_death_timer = sim::timer::CdTimer{-1, 5};
  EXPECT_EQ(digest_of(zero), digest_of(base));
  EXPECT_NE(digest_of(five), digest_of(base));
}

// Runs a fold on a fresh hasher and returns the finished value, so one hash function can be
// compared with a hand-written sequence without a store or world around it.
template <class F>
std::uint64_t hash_of(F&& fold) {
  util::state_hasher::StateHasher h;
  fold(h);
  return h.finish();
}

TEST(EntityDigests, LocomotorFoldsItsPayloadCodeAndNoPiggyback) {
  using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
  using sim::movement::locomotor::LocomotorState;
  using Kind = rules::locomotor_type::LocomotorKind;
  // The 120 given to for_kind shows up twice in the expected payload, as the fourth and seventh of
  // its nine leading 32-bit values.
  const LocomotorState rocket{.kind = Kind::Rocket,
                              .runtime_payload = LocomotorRuntimePayload::for_kind(Kind::Rocket, 120)};
  // Writes the part common to both kinds below: kind code, shared settings, then the payload tag.
  // The codes are literals, 7 with tag 4 for Rocket and 2 with tag 1 for Walk, so renumbering
  // either enumeration fails here instead of silently changing hashes.
  const auto header = [](util::state_hasher::StateHasher& h, std::uint8_t kind, std::uint8_t tag) {
    h.write_u8(kind);
    h.write_u8(1);   // powered
    h.write_u8(0);   // layer
    h.write_u8(0);   // balloon hover
    h.write_i64(8);  // speed type Invalid, the last variant
    h.write_i8(-1);  // movement zone Invalid
    h.write_u8(tag);
  };
  const auto rocket_fields = [](util::state_hasher::StateHasher& h) {
    for (std::int32_t v : {0, 0, 0, 120, 0, 0, 120, 0, 0}) h.write_i32(v);
    h.write_u64(0);  // speed
    h.write_u8(1);   // resubmit latch
    h.write_u8(0);
    h.write_u32(0);  // pitch
    h.write_i32(0);
  };
  util::state_hasher::StateHasher by_hand;
  header(by_hand, 7, 4);
  rocket_fields(by_hand);
  // The closing 0 says that no stashed locomotor follows.
  by_hand.write_u8(0);
  EXPECT_EQ(hash_of([&](auto& h) { world_hash::entity::hash_locomotor(rocket, h); }), by_hand.finish());

  // A stashed layer follows a 1 and ends the chain with a 0.
  LocomotorState stepper{.kind = Kind::Walk, .runtime_payload = LocomotorRuntimePayload::for_kind(Kind::Walk, 0)};
  stepper.piggyback = sim::movement::locomotor::StashedLocomotor(rocket);
  util::state_hasher::StateHasher chained;
  header(chained, 2, 1);
  // The Walk payload, two 64-bit and two 8-bit zeros, comes before the piggyback marker, so the
  // outer layer is complete before the stashed one begins.
  chained.write_i64(0);
  chained.write_i64(0);
  chained.write_u8(0);
  chained.write_u8(0);
  chained.write_u8(1);
  header(chained, 7, 4);
  rocket_fields(chained);
  chained.write_u8(0);
  EXPECT_EQ(hash_of([&](auto& h) { world_hash::entity::hash_locomotor(stepper, h); }), chained.finish());

  // The tunnel's state is its payload.
  LocomotorState tunnel{.kind = Kind::Tunnel, .runtime_payload = LocomotorRuntimePayload::for_kind(Kind::Tunnel, 0)};
  const auto idle = hash_of([&](auto& h) { world_hash::entity::hash_locomotor(tunnel, h); });
  // The pointer is used directly, which depends on the payload holding a TunnelRuntime; building
  // it with Kind::Tunnel above ensures that. The idle hash is taken first because this line
  // changes the same object.
  tunnel.runtime_payload.get_if<sim::locomotion::tunnel_movement::TunnelRuntime>()->state =
      sim::movement::locomotor::TunnelState::DugIn;
  EXPECT_NE(hash_of([&](auto& h) { world_hash::entity::hash_locomotor(tunnel, h); }), idle);

  GameEntity walker = make(1, EntityCategory::Infantry);
  // Cleared explicitly so the test does not depend on what the constructor sets. Unlike a default
  // building part, a default locomotor must not hash as an absent one.
  walker.locomotor.reset();
  GameEntity driven = walker.clone();
  driven.locomotor = LocomotorState{};
  EXPECT_NE(digest_of(walker), digest_of(driven));
}

TEST(EntityDigests, MissionLeafSectionsAppearOnlyAwayFromTheirDefaults) {
  namespace leaf = sim::mission::leaf;
  const auto of = [](const leaf::MissionLeafState& state) {
    return hash_of([&](auto& h) { world_hash::entity::hash_mission_leaf(state, h); });
  };
  util::state_hasher::StateHasher plain_aircraft;
  // The kind code comes first, 2 for aircraft, and the two bytes after it are the entire fold of a
  // default aircraft leaf. Optional sections add nothing until they leave their defaults.
  plain_aircraft.write_u8(2);
  plain_aircraft.write_u8(0);
  plain_aircraft.write_u8(1);
  EXPECT_EQ(of(leaf::AircraftMissionLeaf{}), plain_aircraft.finish());

  leaf::BuildingMissionLeaf firing;
  firing.firing_super_weapon = 0;
  leaf::BuildingMissionLeaf nuke;
  // A target at (0, 0) is still a target and must hash differently from having none.
  nuke.own_nuke_target.emplace(0, 0);
  const leaf::MissionLeafState changed[] = {
      leaf::UnitMissionLeaf{.deployed = 1},
      leaf::UnitMissionLeaf{.idle_entry_latch = 1},
      leaf::InfantryMissionLeaf{.water_state = 0},
      leaf::InfantryMissionLeaf{.firing_sequence_latch = 1},
      leaf::AircraftMissionLeaf{.paradrop_passes = 4},
      firing,
      nuke,
  };
  // Keep this order in step with the alternatives of MissionLeafState, since state.index() selects
  // the entry. A changed leaf has to be compared with the default of its own kind: against another
  // kind the codes alone would differ and the check would prove nothing.
  const std::uint64_t defaults[] = {of(leaf::UnitMissionLeaf{}), of(leaf::InfantryMissionLeaf{}),
                                    of(leaf::AircraftMissionLeaf{}), of(leaf::BuildingMissionLeaf{})};
  for (const auto& state : changed) EXPECT_NE(of(state), defaults[state.index()]) << state.index();
  // The kind code keeps equal fields of two kinds apart.
  EXPECT_NE(defaults[0], defaults[1]);
}

TEST(EntityDigests, OwedVisitsAndHotRowsAreFolded) {
  EntityStore store;
  fill(store, 3);
  const auto objects = world_hash::stored_objects(store);
  const auto before = world_hash::entity_digests(store, {}, {}, objects);
  // Only the store is told about the visit; the object's own counter is left alone. The digest at
  // index 1 must move all the same, so the fold has to take owed visits into account.
  store.owe_visit(2);
  const auto owed = world_hash::entity_digests(store, {}, {}, objects);
  EXPECT_EQ(owed[0], before[0]);
  EXPECT_NE(owed[1], before[1]);
  EXPECT_EQ(owed[2], before[2]);
  // An owed visit reads as one already counted.
  EntityStore counted;
  fill(counted, 3);
  // Advances the counter of object 2 directly in a second, identically filled store. Matching the
  // whole vector shows that a pending visit folds as ai_counter plus one, so the hash does not
  // depend on whether the visit has been settled yet.
  counted.get_mut(2)->mission.ai_counter += 1;
  EXPECT_EQ(world_hash::entity_digests(counted, {}, {}, world_hash::stored_objects(counted)), owed);
}

TEST(EntityDigests, WorldStateHashFoldsTheObjects) {
  // Health 300 equals what make assigns, so world_with(300) is the untouched world and 299 differs
  // from it in one field of object 3.
  const auto world_with = [](std::int32_t health) {
    Simulation world = Simulation::construct(ScenarioSession{.seed = 3});
    fill(world.substrate.store, 5);
    world.substrate.store.get_mut(3)->health.current = health;
    return world;
  };
  const Simulation a = world_with(300);
  // The two worlds are built separately, so equality also shows that the hash does not depend on
  // object addresses.
  EXPECT_EQ(a.state_hash(), world_with(300).state_hash());
  EXPECT_NE(a.state_hash(), world_with(299).state_hash());
  EXPECT_NE(a.state_hash(), Simulation::construct(ScenarioSession{.seed = 3}).state_hash());
  const Simulation b = world_with(299);
  std::uint64_t a_entities = 0;
  std::uint64_t b_entities = 0;
  // The per-owner breakdown is searched by name. If no entry were called "entities", both values
  // would stay 0 and the final inequality would fail, so a renamed entry cannot slip through.
  for (const auto& entry : a.state_hash_owners()) {
    if (entry.name == "entities") a_entities = entry.digest;
  }
  for (const auto& entry : b.state_hash_owners()) {
    if (entry.name == "entities") b_entities = entry.digest;
  }
  EXPECT_NE(a_entities, b_entities);
}

}  // namespace
