/*
 * Checks the landing of a chrono-warped object: who on the landing cell dies, when the landing is
 * blocked and moved, and how the object is placed and settled afterwards. A fake host supplies the
 * cell's occupants and logs marks, shifts and queued damage, while the entities and terrain are
 * real. chrono_update_position walks the occupants, and a kill queues damage and suspends the walk
 * as a record that chrono_walk_resume later continues. When the walk ends without a block, the
 * landing is marked and the state becomes 4.
 */
#include "sim/locomotion/teleport_chrono.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/playfield.h"
#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using namespace sim::locomotion::teleport_chrono;
using map::entities::EntityCategory;
using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;
using sim::locomotion::teleport_movement::ChronoWarp;
using sim::locomotion::teleport_movement::TeleportRuntime;

// Logs commands in calls as text, so one comparison checks both their order and their arguments.
// Queued damage and suspended walks go into lists of their own and are not carried out, so a
// killed object stays in the store unchanged.
class FakeChronoHost : public ChronoHost {
 public:
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<CellItem>> cells;
  std::set<std::uint64_t> invulnerable_ids;
  std::map<std::uint64_t, bool> crushable;
  std::optional<std::int32_t> strength = 300;
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby;
  std::vector<std::string> calls;
  std::vector<std::pair<std::uint64_t, std::string>> kills;
  std::vector<ChronoOccupantWalk> suspended;
  std::size_t follow_ups = 0;

  void object_raw_receiver_at(std::uint64_t, const DriveCoord& p, bool set) override {
    calls.push_back(fmt::format("{} {} {} {}", set ? "mark" : "clear", p.x, p.y, p.z));
  }
  void foot_set_location_marked(std::uint64_t, std::int32_t x, std::int32_t y) override {
    calls.push_back(fmt::format("location {} {}", x, y));
  }
  void set_object_height(std::uint64_t, std::int32_t offset) override {
    calls.push_back(fmt::format("height {}", offset));
  }
  void techno_mark_after_object(std::uint64_t) override { calls.push_back("mark_after"); }
  void foot_place_down(std::uint64_t) override { calls.push_back("place_down"); }
  CellItem first_cell_object(std::int32_t x, std::int32_t y) override {
    // Indexing creates an empty list for a cell that was not set up, which then reads as a cell
    // without objects.
    const auto& list = cells[{x, y}];
    return list.empty() ? CellItem{} : list.front();
  }
  CellItem next_cell_object(std::int32_t x, std::int32_t y, CellItem item) override {
    const auto& list = cells[{x, y}];
    // Writing the bound as i + 1 < size keeps an empty list from underflowing. The last item, or
    // one that is not listed, yields the empty item, which ends a walk.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) {
      if (list[i] == item) return list[i + 1];
    }
    return {};
  }
  bool invulnerable(std::uint64_t id) override { return invulnerable_ids.contains(id); }
  std::optional<bool> chronoshift_crushable(std::uint64_t id) override {
    // Without an entry the answer is nullopt, which differs from an explicit false.
    const auto found = crushable.find(id);
    return found == crushable.end() ? std::nullopt : std::optional<bool>{found->second};
  }
  std::optional<std::int32_t> type_strength(std::uint64_t) override { return strength; }
  std::optional<sim::locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t) override {
    return sim::locomotion::teleport_process::TypeMovement{};
  }
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(
      std::int32_t, std::int32_t, std::uint32_t, sim::locomotion::teleport_process::TypeMovement, bool) override {
    return nearby;
  }
  DriveCoord cell_ground_coord(std::int32_t x, std::int32_t y) override { return DriveCoord::cell(x, y, 0); }
  void shift_chrono_warp_destination(std::uint64_t, const DriveCoord& d) override {
    calls.push_back(fmt::format("shift {} {} {}", d.x, d.y, d.z));
  }
  std::size_t follow_up_count() const override { return follow_ups; }
  void append_damage(std::uint64_t victim, std::int32_t damage, std::string_view warhead) override {
    // Queued damage and suspended walks raise the same counter, so a caller comparing
    // follow_up_count before and after a step can see that the step left work pending.
    ++follow_ups;
    kills.emplace_back(victim, fmt::format("{} {}", damage, warhead));
  }
  void append_chrono_walk(const ChronoOccupantWalk& walk) override {
    ++follow_ups;
    suspended.push_back(walk);
  }
};

// A landing cell (2, 1) of a 4 x 2 map.
constexpr DriveCoord kLanding{2 * 256 + 128, 256 + 128, 0};

// Everything a landing needs on a small open map. world refers to the store, grid and host above
// it, so it has to be declared after them, and a Bench must not be copied or moved once built.
struct Bench {
  sim::entity_store::EntityStore store;
  map::resolved_terrain::grid::ResolvedTerrainGrid grid =
      map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 2, path_grid_support::open_cells(4, 2));
  FakeChronoHost host;
  // The 60 comes back as the chrono_warp_delay of a delayed blocked landing, and the lower-case
  // warhead name comes back in capitals in the kill text.
  ChronoWorld world{store, &grid, nullptr, host, 60, "c4warhead", false, true, 0};

  std::uint64_t add(std::uint64_t id, EntityCategory category, const DriveCoord& at) {
    GameEntity e;
    e.stable_id = id;
    e.category = category;
    e.position.put_location({at.x, at.y, at.z});
    e.lifecycle.in_limbo = false;
    return store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  // A warped object with a teleport locomotor and a chrono record, landing
  // at kLanding.
  std::uint64_t actor(EntityCategory category) {
    // The object starts at the centre of cell (0, 0), away from the landing, and is not listed
    // among the occupants of cell (2, 1). A test that wants it there has to add it.
    const auto id = add(1, category, {128, 128, 0});
    auto& locomotor = store.get_mut(id)->locomotor.emplace();
    locomotor.kind = LocomotorKind::Teleport;
    locomotor.runtime_payload =
        sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Teleport, 0);
    auto& runtime = *locomotor.runtime_payload.get_if<TeleportRuntime>();
    runtime.chrono = ChronoWarp{};
    runtime.resolved = kLanding;
    return id;
  }
  void occupy(std::uint64_t id, EntityCategory category, const DriveCoord& at) {
    add(id, category, at);
    // The object is listed under cell (2, 1) whatever point is passed, so callers should pass
    // points inside that cell.
    host.cells[{2, 1}].push_back({kCellObject, id});
  }
  std::uint8_t state(std::uint64_t id) {
    // Needs an object made by actor(): the chain dereferences the locomotor, the payload and the
    // chrono record without checks.
    return store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>()->chrono->state;
  }
};

TEST(TeleportChrono, InfantryOnOtherSpotsSurviveAWarpedInfantry) {
  Bench bench;
  const auto actor = bench.actor(EntityCategory::Infantry);
  // The two stand at (576, 320) and (704, 448), each 64 units off the landing point (640, 384) on
  // both axes.
  bench.occupy(10, EntityCategory::Infantry, {2 * 256 + 64, 256 + 64, 0});
  bench.occupy(11, EntityCategory::Infantry, {2 * 256 + 192, 256 + 192, 0});
  // The warped object itself is passed over, even on the landing spot.
  bench.host.cells[{2, 1}].push_back({kCellObject, actor});
  // Its stored position now equals the landing point, so its identity has to exclude it; the
  // position alone would make it a victim.
  bench.store.get_mut(actor)->position.put_location({kLanding.x, kLanding.y, kLanding.z});
  chrono_update_position(bench.world, actor, kLanding, false);
  EXPECT_TRUE(bench.host.kills.empty());
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"mark 640 384 0"}));
  EXPECT_EQ(bench.state(actor), 4);

  // On the very spot it is killed.
  Bench same;
  const auto warped = same.actor(EntityCategory::Infantry);
  same.occupy(10, EntityCategory::Infantry, kLanding);
  chrono_update_position(same.world, warped, kLanding, false);
  ASSERT_EQ(same.host.kills.size(), 1u);
  // The damage is the type's full strength of 300, and the warhead name is in capitals.
  EXPECT_EQ(same.host.kills[0], (std::pair<std::uint64_t, std::string>{10, "300 C4WARHEAD"}));
}

TEST(TeleportChrono, BuildingsBlockAndMoveTheLanding) {
  Bench bench;
  const auto actor = bench.actor(EntityCategory::Unit);
  bench.occupy(10, EntityCategory::Structure, kLanding);
  bench.host.nearby = std::pair{3, 0};
  chrono_update_position(bench.world, actor, kLanding, false);
  EXPECT_TRUE(bench.host.kills.empty());
  // The shift is the offset from the blocked cell to the nearby one: (2, 1) to (3, 0) is one cell
  // right and one up, or (256, -256).
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"shift 256 -256 0"}));
  EXPECT_EQ(bench.state(actor), 3);

  // A bridge cell without its transition flag blocks an empty landing; no
  // nearby cell moves the landing toward cell (0, 0).
  Bench bridge;
  bridge.grid.cell_mut(2, 1)->bridge_facts.raw_flags = 0x100;
  // The grid is refreshed after the direct cell edit and before the landing reads it.
  bridge.grid.refresh_hot_cells();
  const auto warped = bridge.actor(EntityCategory::Unit);
  chrono_update_position(bridge.world, warped, kLanding, true);
  // From cell (2, 1) to cell (0, 0) is two cells left and one up: -2 * 256 = -512 and -256.
  EXPECT_EQ(bridge.host.calls, (std::vector<std::string>{"shift -512 -256 0"}));
  EXPECT_EQ(bridge.state(warped), 0) << "a delayed blocked landing keeps its state";
  // The last argument of chrono_update_position was true this time, so the warp waits the 60 given
  // to the world instead of moving on to state 3.
  EXPECT_EQ(bridge.store.get(warped)->seldom->chrono_warp_delay, 60u);
}

TEST(TeleportChrono, KillsSuspendTheWalkUntilTheirFollowUpsRan) {
  Bench bench;
  const auto actor = bench.actor(EntityCategory::Unit);
  bench.occupy(10, EntityCategory::Unit, kLanding);
  bench.occupy(11, EntityCategory::Unit, kLanding);
  bench.host.invulnerable_ids = {10};
  chrono_update_position(bench.world, actor, kLanding, false);
  ASSERT_EQ(bench.host.kills.size(), 1u);
  EXPECT_EQ(bench.host.kills[0].first, actor) << "the invulnerable tank kills the warped one";
  // The record names occupant 10, the one just handled, so that the resumed walk can step past it.
  ASSERT_EQ(bench.host.suspended.size(), 1u);
  // A copy, because resuming appends to the same vector and may move its elements, which would
  // leave a reference dangling.
  const ChronoOccupantWalk suspended = bench.host.suspended[0];
  EXPECT_EQ(suspended, (ChronoOccupantWalk{kCellObject, 10, actor, kLanding, true, false, false, false}));

  // Resumed: past the tank, the next occupant is killed and suspends again.
  chrono_walk_resume(bench.world, suspended);
  ASSERT_EQ(bench.host.kills.size(), 2u);
  EXPECT_EQ(bench.host.kills[1].first, 11u);
  ASSERT_EQ(bench.host.suspended.size(), 2u);
  chrono_walk_resume(bench.world, bench.host.suspended[1]);
  // The actor is in the kill list, but the fake applies no damage, so the walk still runs to its
  // end. The landing is marked once, after the second resume, and not at either suspension.
  EXPECT_EQ(bench.state(actor), 4);
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"mark 640 384 0"}));

  // The extension's walk fetches the next item before it suspends.
  Bench onyx;
  onyx.world.onyx = true;
  const auto warped = onyx.actor(EntityCategory::Unit);
  onyx.occupy(10, EntityCategory::Unit, kLanding);
  onyx.occupy(11, EntityCategory::Unit, kLanding);
  chrono_update_position(onyx.world, warped, kLanding, false);
  ASSERT_EQ(onyx.host.suspended.size(), 1u);
  // Both tanks stand on the spot and the first one is handled, yet the record already names the
  // second. A resumed walk must therefore not advance again before looking at it.
  EXPECT_EQ(onyx.host.suspended[0].occupant, 11u);
  EXPECT_FALSE(onyx.host.suspended[0].resumed);
}

// With the extension on, a warped infantry facing a unit dies when the crush switch is off and
// kills the unit when it is on. For a warped unit facing a unit, the occupant's own crushable
// answer decides: false kills the actor with the switch on or off, and true kills the occupant. A
// structure kills nobody and is not killed, even when marked crushable.
TEST(TeleportChrono, ExtensionCrushRuleDecidesWhoDies) {
  struct Case {
    bool crush;
    EntityCategory actor;
    EntityCategory occupant;
    std::optional<bool> crushable;
    bool actor_dies;
    bool occupant_dies;
  };
  using C = EntityCategory;
  for (const Case c :
       {Case{false, C::Infantry, C::Unit, std::nullopt, true, false},
        Case{true, C::Infantry, C::Unit, std::nullopt, false, true}, Case{true, C::Unit, C::Unit, false, true, false},
        Case{false, C::Unit, C::Unit, false, true, false}, Case{false, C::Unit, C::Unit, true, false, true},
        Case{false, C::Unit, C::Structure, true, false, false},
        Case{false, C::Infantry, C::Infantry, false, true, false}}) {
    Bench bench;
    bench.world.onyx = true;
    bench.world.chrono_infantry_crush = c.crush;
    const auto actor = bench.actor(c.actor);
    // The occupant stands off the exact landing point, so these results do not depend on a shared
    // spot. The infantry pair shows the contrast: without the extension the same spacing lets both
    // live.
    bench.occupy(10, c.occupant, {2 * 256 + 64, 256 + 64, 0});
    if (c.crushable) bench.host.crushable[10] = *c.crushable;
    chrono_update_position(bench.world, actor, kLanding, false);
    bool actor_died = false;
    bool occupant_died = false;
    // The suspended walk is not resumed, so the lists hold the outcome of the first stretch alone.
    for (const auto& [victim, text] : bench.host.kills) {
      (victim == actor ? actor_died : occupant_died) = true;
    }
    EXPECT_EQ(actor_died, c.actor_dies) << c.crush << " " << static_cast<int>(c.actor) << static_cast<int>(c.occupant);
    EXPECT_EQ(occupant_died, c.occupant_dies) << c.crush << " " << static_cast<int>(c.occupant);
  }
  // Terrain objects block, or kill a warped infantry when crushing is off.
  Bench bench;
  bench.world.onyx = true;
  bench.world.chrono_infantry_crush = false;
  const auto actor = bench.actor(EntityCategory::Infantry);
  // Object 77 is not in the store, so the item's kind has to be enough to decide.
  bench.host.cells[{2, 1}].push_back({kCellTerrainObject, 77});
  chrono_update_position(bench.world, actor, kLanding, false);
  ASSERT_EQ(bench.host.kills.size(), 1u);
  EXPECT_EQ(bench.host.kills[0].first, actor);
}

TEST(TeleportChrono, PlaceAndSettle) {
  Bench bench;
  bench.grid.cell_mut(2, 1)->bridge_facts.raw_flags = 0x100;
  bench.grid.refresh_hot_cells();
  const auto actor = bench.actor(EntityCategory::Unit);
  // Off a bridge onto a deckless bridge cell: onto the bridge, 416 up.
  chrono_place(bench.world, actor, kLanding.x, kLanding.y);
  const GameEntity* placed = bench.store.get(actor);
  EXPECT_TRUE(placed->on_bridge.value);
  EXPECT_EQ(placed->locomotor->layer, sim::movement::locomotor::MovementLayer::Bridge);
  EXPECT_EQ(placed->locomotor->runtime_payload.get_if<TeleportRuntime>()->resolved, (DriveCoord{640, 384, 416}));
  // The old point is cleared at its old height before the new one is marked, so no mark is left
  // behind at ground level. The mark at 416 is made twice in this sequence, and the comparison
  // fixes that count.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"clear 640 384 0", "mark 640 384 416", "mark 640 384 416"}));

  // On a bridge already: it lands off the bridge at ground height.
  chrono_place(bench.world, actor, kLanding.x, kLanding.y);
  EXPECT_FALSE(bench.store.get(actor)->on_bridge.value);
  EXPECT_EQ(bench.store.get(actor)->locomotor->runtime_payload.get_if<TeleportRuntime>()->resolved,
            (DriveCoord{640, 384, 0}));

  bench.host.calls.clear();
  // Settling returns the landing point that chrono_place left in resolved, and gives the object
  // that location with height offset 0.
  EXPECT_EQ(chrono_settle(bench.world, actor), (DriveCoord{640, 384, 0}));
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"location 640 384", "height 0", "mark_after", "place_down"}));
  EXPECT_TRUE(bench.store.get(actor)->lifecycle.cell_marked);
  bench.host.calls.clear();
  chrono_settle(bench.world, actor);
  // The first settle set cell_marked, so the second repeats the location and height but skips
  // mark_after and place_down, and the object is not marked into its cell twice.
  EXPECT_EQ(bench.host.calls, (std::vector<std::string>{"location 640 384", "height 0"}));
}

TEST(TeleportChrono, KillsOwnersAndThePlayfield) {
  Bench bench;
  const auto id = bench.add(5, EntityCategory::Unit, {128, 128, 0});
  // Without a type strength there is no damage amount to queue. Id 99, used below, is not in the
  // store at all.
  bench.host.strength.reset();
  chrono_c4_kill(bench.world, id);
  chrono_c4_kill(bench.world, 99);
  EXPECT_TRUE(bench.host.kills.empty()) << "no type, no kill";

  EXPECT_TRUE(chrono_owner_alive(bench.store, id));
  bench.store.get_mut(id)->death.dying = true;
  EXPECT_FALSE(chrono_owner_alive(bench.store, id));
  // An unknown id counts as not alive, the same answer as for a dying object.
  EXPECT_FALSE(chrono_owner_alive(bench.store, 99));

  // Set to true first so that the check has something to clear.
  bench.store.get_mut(id)->in_playfield.value = true;
  chrono_playfield_check(&bench.grid, bench.store, std::nullopt, id);
  EXPECT_FALSE(bench.store.get(id)->in_playfield.value) << "no bounds, no playfield";
}

}  // namespace
