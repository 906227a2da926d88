/*
 * Exercises the steps taken when a unit or infantryman reaches a new cell, from boarding and
 * crushing to scattering, starting missions and leaving the map. The functions under test work on
 * entities in a store and reach the rest of the game through a host, which here answers from
 * tables and logs changes as text. The tests therefore check return values, the entity state left
 * in the store and the order of logged calls. An object in the store is not found in its cell
 * until it is also listed in the occupancy grid.
 */
#include "sim/movement/per_cell.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::per_cell;
using map::entities::EntityCategory;
using sim::components::DriveCoord;
using sim::intern::InternedId;
using walk_fake::LocomotorKind;
using walk_fake::walker;

// Answers from its tables and records every call that changes something.
struct FakeEntry final : CellEntryHost {
  std::vector<std::string> calls;
  std::map<std::uint64_t, std::int32_t> passengers;
  // These hold object ids, except discovered, which holds house values: discovered_by looks up the
  // house and ignores the object.
  std::set<std::uint64_t> crushers, c4, trains, moving, range_stops, discovered, outside_targets;
  std::map<std::uint64_t, CrushDamage> crush_rules;
  std::optional<OverlayFacts> overlay;
  std::optional<Cell> return_cell;
  // Three states: no value for an object without a team, false for a team that stays, true for a
  // team that leaves.
  std::optional<bool> team_outside;
  std::int32_t mode = 0;
  std::optional<InternedId> viewer;
  std::set<std::uint32_t> seeing;

  void append_damage(std::uint64_t t, std::int32_t amount, InternedId warhead) override {
    calls.push_back(fmt::format("damage {} {} {}", t, amount, warhead.value));
  }
  void append_scatter(std::uint64_t o, std::uint32_t a, std::uint32_t b) override {
    calls.push_back(fmt::format("scatter {} {} {}", o, a, b));
  }
  void append_idle(std::uint64_t o) override { calls.push_back(fmt::format("idle {}", o)); }
  void append_commence(std::uint64_t o) override { calls.push_back(fmt::format("commence {}", o)); }
  void append_archive_target(std::uint64_t o, Cell c) override {
    calls.push_back(fmt::format("archive {} {},{}", o, c.x, c.y));
  }
  void append_queue_mission(std::uint64_t o, std::int32_t m) override {
    calls.push_back(fmt::format("queue follow-up {} {}", o, m));
  }
  void append_destination(std::uint64_t o, Cell c, bool flag) override {
    calls.push_back(fmt::format("destination {} {},{} {}", o, c.x, c.y, flag));
  }
  // The id is the length of the name, so expected logs can be worked out by hand: "fence break" is
  // 11 and "plain" is 5. Names of equal length share an id, as "plain" and "heavy" do.
  InternedId intern_upper(const std::string& name) override {
    calls.push_back("intern " + name);
    return InternedId{static_cast<std::uint32_t>(name.size())};
  }
  std::string default_warhead() const override { return "plain"; }
  std::optional<std::int32_t> type_passengers(const sim::game_entity::GameEntity& e) const override {
    const auto found = passengers.find(e.stable_id);
    if (found == passengers.end()) return std::nullopt;
    return found->second;
  }
  bool crushes_overlays(const sim::game_entity::GameEntity& e) const override { return crushers.contains(e.stable_id); }
  bool has_c4(const sim::game_entity::GameEntity& e) const override { return c4.contains(e.stable_id); }
  bool is_train(const sim::game_entity::GameEntity& e) const override { return trains.contains(e.stable_id); }
  std::optional<CrushDamage> crush_damage(const sim::game_entity::GameEntity& e, std::int32_t rank) const override {
    const auto found = crush_rules.find(e.stable_id);
    if (found == crush_rules.end()) return std::nullopt;
    CrushDamage d = found->second;
    // Each rank adds 1000, which makes the rank handed over visible in the logged damage.
    d.amount += rank * 1000;
    return d;
  }
  std::optional<OverlayFacts> overlay_at(Cell) const override { return overlay; }
  void emit_positional_sound(InternedId s, std::int32_t x, std::int32_t y, std::int32_t z) override {
    calls.push_back(fmt::format("sound {} {} {} {}", s.value, x, y, z));
  }
  void destroy_overlay(Cell c) override { calls.push_back(fmt::format("destroy {},{}", c.x, c.y)); }
  void overlay_crush_recoil(std::uint64_t u) override { calls.push_back(fmt::format("recoil {}", u)); }
  bool is_moving(std::uint64_t o) const override { return moving.contains(o); }
  void scatter_cell_objects(Cell c, MovementLayer layer, std::uint32_t options) override {
    calls.push_back(fmt::format("scatter cell {},{} {} {}", c.x, c.y, static_cast<int>(layer), options));
  }
  void clear_commence_pending(std::uint64_t o) override { calls.push_back(fmt::format("clear pending {}", o)); }
  bool foot_per_cell_range_stop(std::uint64_t o) override { return range_stops.contains(o); }
  void set_unit_null_destination(std::uint64_t u) override { calls.push_back(fmt::format("unit null {}", u)); }
  void set_infantry_null_destination(std::uint64_t i) override { calls.push_back(fmt::format("infantry null {}", i)); }
  std::optional<Cell> house_return_cell(std::uint64_t) override { return return_cell; }
  void queue_mission(std::uint64_t u, std::int32_t m) override { calls.push_back(fmt::format("queue {} {}", u, m)); }
  std::int32_t discovery_mode() const override { return mode; }
  std::vector<InternedId> all_houses() const override { return {InternedId{1}, InternedId{2}, InternedId{3}}; }
  std::optional<InternedId> viewing_house() const override { return viewer; }
  bool discovered_by(std::uint64_t, InternedId h) const override { return discovered.contains(h.value); }
  bool sees_cell(InternedId h, Cell) const override { return seeing.contains(h.value); }
  void discover(std::uint64_t o, InternedId h) override { calls.push_back(fmt::format("discover {} {}", o, h.value)); }
  std::optional<bool> team_moving_outside(const sim::game_entity::GameEntity&) const override { return team_outside; }
  bool navigation_target_outside(const sim::game_entity::GameEntity& e) const override {
    return outside_targets.contains(e.stable_id);
  }
};

struct Fixture {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  FakeEntry host;

  // The entity is moved into the store first and the returned reference is to the stored one, so
  // later edits by a test are seen by the functions under test.
  sim::game_entity::GameEntity& add(std::uint64_t id, EntityCategory category, DriveCoord at) {
    auto e = walker(id, LocomotorKind::Walk, at);
    e.category = category;
    walk_fake::insert(store, std::move(e));
    return *store.get_mut(id);
  }
  // Lists the object in its cell on the ground.
  void list(std::uint64_t id) {
    const auto& e = *store.get(id);
    occupancy.add(e.position.rx, e.position.ry, id, MovementLayer::Ground, std::nullopt,
                  e.category == EntityCategory::Structure);
  }
};

// A cell is 256 wide, so 2 * 256 + 100 = 612 lies 100 into cell 2 on both axes; 612 is also what
// the crush sound reports.
constexpr DriveCoord kCellTwo{2 * 256 + 100, 2 * 256 + 100, 0};

// Preference beats list order, as the objects are listed by rising id each time. With units_first
// the unit wins, and the aircraft is next when there is no unit. Without it the structure wins,
// then the aircraft, and the unit comes last. A cell with none of them yields nullopt.
TEST(PerCell, EnterCandidateOrders) {
  struct Case {
    bool unit;
    bool aircraft;
    bool structure;
    bool units_first;
    std::optional<std::uint64_t> expected;
  };
  for (const Case c :
       {Case{true, true, true, true, 1}, Case{true, true, true, false, 3}, Case{false, true, true, true, 2},
        Case{true, true, false, false, 2}, Case{true, false, false, false, 1}, Case{false, false, true, true, 3},
        Case{false, false, false, true, std::nullopt}}) {
    Fixture f;
    if (c.unit) f.add(1, EntityCategory::Unit, kCellTwo);
    if (c.aircraft) f.add(2, EntityCategory::Aircraft, kCellTwo);
    if (c.structure) f.add(3, EntityCategory::Structure, kCellTwo);
    for (std::uint64_t id = 1; id <= 3; ++id) {
      if (f.store.contains(id)) f.list(id);
    }
    EXPECT_EQ(enter_candidate(f.occupancy, f.store, {2, 2}, MovementLayer::Ground, c.units_first), c.expected)
        << c.unit << c.aircraft << c.structure << c.units_first;
  }
}

// Boarding needs a transport with room, radio contact with it, and an Enter mission. A queued
// Enter counts when the current mission is -1, but not behind a running Move.
TEST(PerCell, TransportBoarding) {
  struct Case {
    const char* name;
    std::int32_t current;
    std::int32_t queued;
    bool contact;
    std::int32_t passengers;
    bool boards;
  };
  for (const Case c :
       {Case{"entering", kMissionEnter, -1, true, 5, true}, Case{"queued enter", -1, kMissionEnter, true, 5, true},
        Case{"moving", kMissionMove, kMissionEnter, true, 5, false},
        Case{"no contact", kMissionEnter, -1, false, 5, false}, Case{"no room", kMissionEnter, -1, true, 0, false}}) {
    Fixture f;
    // The unit lists first, so its candidate is the transport after it.
    f.add(2, EntityCategory::Unit, kCellTwo);
    auto& unit = f.add(1, EntityCategory::Unit, kCellTwo);
    unit.mission.current = c.current;
    unit.mission.queued = c.queued;
    // The transport sits in the second slot behind an empty one, so the search has to go past
    // gaps.
    if (c.contact) unit.seldom->radio_contacts.write().slots = {std::nullopt, 2};
    f.list(2);
    f.list(1);
    f.host.passengers[2] = c.passengers;
    EXPECT_EQ(unit_per_cell_transport(f.occupancy, f.store, f.host, 1),
              c.boards ? std::optional<std::uint64_t>(2) : std::nullopt)
        << c.name;
  }
}

// A crusher breaks a crushable overlay, but a wall only when its movement zone is CrusherAll; an
// overlay that is neither survives even that. A unit that is not a crusher leaves a crushable
// overlay alone.
TEST(PerCell, OverlayCrush) {
  const auto grid = path_grid_support::grid_from_rows({"...", "...", "..."});
  struct Case {
    const char* name;
    bool crusher;
    OverlayFacts overlay;
    bool crusher_all;
    bool crushed;
  };
  for (const Case& c : {Case{"crushable", true, {true, false, "fence break"}, false, true},
                        Case{"not a crusher", false, {true, false, std::nullopt}, false, false},
                        Case{"wall", true, {false, true, std::nullopt}, false, false},
                        Case{"wall under CrusherAll", true, {false, true, std::nullopt}, true, true},
                        Case{"solid", true, {false, false, std::nullopt}, true, false}}) {
    Fixture f;
    auto& unit = f.add(1, EntityCategory::Unit, kCellTwo);
    // Set beforehand because a crush clears it: the check after the call expects the flag gone
    // after a crush and still set otherwise.
    unit.foot_speed.crush_slowdown = true;
    unit.position.exact_z_leptons = 40;
    if (c.crusher_all) unit.locomotor->movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
    if (c.crusher) f.host.crushers.insert(1);
    f.host.overlay = c.overlay;
    unit_per_cell_overlay_crush(f.store, f.host, &grid, 1, {2, 2});
    EXPECT_EQ(f.store.get(1)->foot_speed.crush_slowdown, !c.crushed) << c.name;
    if (!c.crushed) {
      EXPECT_TRUE(f.host.calls.empty()) << c.name;
    } else if (c.overlay.crush_sound) {
      // The sound comes first, at the unit's own position with the height of 40 set above, and not
      // at the cell's centre. Then the overlay goes and the unit recoils.
      EXPECT_EQ(f.host.calls,
                (std::vector<std::string>{"intern fence break", "sound 11 612 612 40", "destroy 2,2", "recoil 1"}));
    } else {
      EXPECT_EQ(f.host.calls, (std::vector<std::string>{"destroy 2,2", "recoil 1"}));
    }
  }
  Fixture f;
  f.add(1, EntityCategory::Unit, kCellTwo);
  f.host.crushers.insert(1);
  f.host.overlay = OverlayFacts{true, false, std::nullopt};
  // Unit and overlay would both allow a crush, so the empty log shows that a null terrain grid
  // stops the step.
  unit_per_cell_overlay_crush(f.store, f.host, nullptr, 1, {2, 2});
  EXPECT_TRUE(f.host.calls.empty());
}

// In the first part object 2 supplies the crush rule and the rank, but object 1 takes the damage.
// Rank 1 turns the rule's 5 into 5 + 1000 = 1005, and a rule without a warhead falls back to the
// default "plain", id 5.
TEST(PerCell, CrushDamageAndDrowning) {
  Fixture f;
  auto& victim = f.add(2, EntityCategory::Infantry, kCellTwo);
  victim.veterancy.raw = util::native_x87::NativeF32Bits::from_bits(0x3F800000u);
  victim.health.current = 77;
  f.host.crush_rules[2] = CrushDamage{5, std::nullopt};
  onyx_crush_damage(f.store, f.host, 1, 2);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"intern plain", "damage 1 1005 5"}));
  f.host.calls.clear();
  // -1000 + 1000 gives 0, and at 0 nothing is sent; even the warhead name is not interned.
  f.host.crush_rules[2] = CrushDamage{-1000, "heavy"};
  onyx_crush_damage(f.store, f.host, 1, 2);
  EXPECT_TRUE(f.host.calls.empty());

  auto grid = path_grid_support::grid_from_rows({"...", "..#", "..."});
  struct Case {
    const char* name;
    DriveCoord at;
    bool on_bridge;
    bool bridge_cell;
    bool moving;
    bool c4;
    bool drowns;
  };
  for (const Case& c : {Case{"rock", {2 * 256 + 9, 256 + 9, 0}, false, false, false, false, true},
                        Case{"clear", {9, 9, 0}, false, false, false, false, false},
                        Case{"on a bridge", {2 * 256 + 9, 256 + 9, 0}, true, true, false, false, false},
                        Case{"on_bridge without a bridge", {2 * 256 + 9, 256 + 9, 0}, true, false, false, false, true},
                        Case{"moving", {2 * 256 + 9, 256 + 9, 0}, false, false, true, false, false},
                        Case{"c4", {2 * 256 + 9, 256 + 9, 0}, false, false, false, true, false}}) {
    // Index 5 is 1 * 3 + 2, the rock at (2, 1). The rows share one grid, so the flag is written
    // each time, to 0 as well, or the bridge of one row would carry over into the next.
    grid.cells.at_mut(5).bridge_facts.raw_flags = c.bridge_cell ? 0x100 : 0;
    grid.refresh_hot_cells();
    Fixture g;
    auto& infantry = g.add(3, EntityCategory::Infantry, c.at);
    infantry.on_bridge.value = c.on_bridge;
    infantry.health.current = 50;
    if (c.moving) g.host.moving.insert(3);
    if (c.c4) g.host.c4.insert(3);
    // Infantry at rest on the rock cell drowns; moving or having C4 spares it. The on_bridge flag
    // spares it only when the cell has a bridge too.
    EXPECT_EQ(infantry_arrival_drowns(g.store, g.host, &grid, 3), c.drowns) << c.name;
    if (c.drowns) {
      // Drowning deals the whole current health, 50, with the default warhead. Only the last entry
      // is compared, so calls logged before it do not matter.
      EXPECT_EQ(g.host.calls.back(), "damage 3 50 5") << c.name;
    }
  }
}

// The scatter needs all three bits of 0x1C. 0x1D has them plus 0x01 and scatters; 0x0D lacks 0x10
// and does not. In the expected log, 0 is the ground layer and 257 the options value.
TEST(PerCell, FullCellScatter) {
  struct Case {
    std::uint8_t bits;
    bool scatters;
  };
  for (const Case c : {Case{0x1C, true}, Case{0x1D, true}, Case{0x0D, false}, Case{0x00, false}}) {
    Fixture f;
    sim::occupancy::RawCellOccupationGrid raw;
    raw.write_occupant(sim::occupancy::RawCell::at(2, 2), MovementLayer::Ground, c.bits, {}, true);
    f.add(1, EntityCategory::Infantry, kCellTwo);
    infantry_full_cell_scatter(raw, f.store, f.host, nullptr, 1, {2, 2});
    EXPECT_EQ(f.host.calls,
              c.scatters ? std::vector<std::string>{"scatter cell 2,2 0 257"} : std::vector<std::string>{})
        << int{c.bits};
  }
}

// A queued mission is started on the spot: 11 moves from queued to current, queued falls back to
// -1, and the start frame and a timer of length zero are set from frame 300. The latch and the
// counter are seeded with nonzero values so that their reset can be seen.
TEST(PerCell, IdleCommence) {
  Fixture f;
  auto& queued = f.add(1, EntityCategory::Infantry, kCellTwo);
  queued.mission.current = 5;
  queued.mission.queued = 11;
  queued.mission.movement_bypass_latch = 1;
  queued.mission.ai_counter = 9;
  infantry_per_cell_idle_commence(f.store, f.host, 300, 1);
  const auto& m = f.store.get(1)->mission;
  EXPECT_EQ(m.current, 11);
  EXPECT_EQ(m.queued, -1);
  EXPECT_EQ(m.movement_bypass_latch, 0);
  EXPECT_EQ(m.mission_start_frame, 300u);
  EXPECT_EQ(m.ai_counter, 0u);
  EXPECT_EQ(m.dispatch_timer, sim::timer::CdTimer::started(300, 0));
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"clear pending 1"}));

  f.host.calls.clear();
  f.add(2, EntityCategory::Infantry, kCellTwo).mission.current = kMissionSpyplaneApproach;
  infantry_per_cell_idle_commence(f.store, f.host, 300, 2);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"idle 2", "commence 2"}));

  // A live radio contact commences at once; a contact that left does not.
  f.host.calls.clear();
  f.store.get_mut(2)->seldom->radio_contacts.write().slots = {99};
  infantry_per_cell_idle_commence(f.store, f.host, 300, 2);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"idle 2", "commence 2"}));
  f.host.calls.clear();
  // Object 1 is in the store, so this contact is live and neither idle nor commence is sent.
  // Object 99 was not in the store, and that contact changed nothing.
  f.store.get_mut(2)->seldom->radio_contacts.write().slots = {1};
  infantry_per_cell_idle_commence(f.store, f.host, 300, 2);
  EXPECT_TRUE(f.host.calls.empty());
}

// The stop writes 255 at the cursor and leaves the steps after it: {2, 2, 4, 255} with cursor 1
// becomes {2, 255, 4, 255}. A cursor equal to the length has no step to overwrite, so 255 is
// appended. The category decides which null-destination call is made. Without a range stop from
// the host the path stays as it is.
TEST(PerCell, RangeStopCutsThePathAtItsCursor) {
  struct Case {
    EntityCategory category;
    std::vector<std::uint8_t> path;
    std::uint16_t cursor;
    std::vector<std::uint8_t> after;
    const char* call;
  };
  for (const Case& c : {Case{EntityCategory::Unit, {2, 2, 4, 255}, 1, {2, 255, 4, 255}, "unit null 1"},
                        Case{EntityCategory::Infantry, {2, 2}, 2, {2, 2, 255}, "infantry null 1"}}) {
    Fixture f;
    auto& e = f.add(1, c.category, kCellTwo);
    e.navigation.path_replay.directions = c.path;
    e.navigation.path_replay.cursor = c.cursor;
    f.host.range_stops.insert(1);
    per_cell_range_stop(f.store, f.host, 1);
    EXPECT_EQ(f.store.get(1)->navigation.path_replay.directions, c.after);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{c.call}));
  }
  Fixture f;
  f.add(1, EntityCategory::Unit, kCellTwo).navigation.path_replay.directions = {2};
  per_cell_range_stop(f.store, f.host, 1);
  EXPECT_EQ(f.store.get(1)->navigation.path_replay.directions, (std::vector<std::uint8_t>{2}));
}

// In modes 1 and 2 each house that sees the cell and has not yet discovered the object does so, in
// the order of all_houses; house 2 drops out because it already has. In mode 0 only the viewing
// house is considered, so viewer 3 gives one call, while viewer 2 or no viewer gives none.
TEST(PerCell, DiscoveryOnOpenGround) {
  struct Case {
    std::int32_t mode;
    std::optional<InternedId> viewer;
    std::vector<std::string> calls;
  };
  for (const Case& c :
       {Case{1, std::nullopt, {"discover 7 1", "discover 7 3"}},
        Case{2, std::nullopt, {"discover 7 1", "discover 7 3"}}, Case{0, InternedId{3}, {"discover 7 3"}},
        Case{0, InternedId{2}, {}}, Case{0, std::nullopt, {}}}) {
    FakeEntry host;
    host.mode = c.mode;
    host.viewer = c.viewer;
    host.seeing = {1, 3, 2};
    host.discovered = {2};
    discover_on_open_ground_after_cell_entry(host, 7, {4, 4});
    EXPECT_EQ(host.calls, c.calls) << c.mode;
  }
}

// An object outside the playfield does not count as leaving. Inside it, a team's answer is
// followed where there is one; an object without a team counts as leaving unless it is a train
// whose target lies inside. A train with no target counts as leaving too.
TEST(PerCell, LeavingTheMap) {
  struct Case {
    const char* name;
    bool in_playfield;
    std::optional<bool> team_outside;
    bool train;
    bool target;
    bool target_outside;
    bool leaving;
  };
  for (const Case c : {Case{"non-train, no team", true, std::nullopt, false, true, false, true},
                       Case{"outside the playfield", false, std::nullopt, false, true, false, false},
                       Case{"team staying", true, false, false, true, false, false},
                       Case{"team leaving", true, true, false, true, false, true},
                       Case{"train heading inside", true, std::nullopt, true, true, false, false},
                       Case{"train heading outside", true, std::nullopt, true, true, true, true},
                       Case{"train without a target", true, std::nullopt, true, false, false, true}}) {
    Fixture f;
    auto& e = f.add(1, EntityCategory::Unit, kCellTwo);
    e.in_playfield.value = c.in_playfield;
    if (c.target) e.navigation.nav_com = sim::components::NavTargetRef::cell(9, 9);
    f.host.team_outside = c.team_outside;
    if (c.train) f.host.trains.insert(1);
    if (c.target_outside) f.host.outside_targets.insert(1);
    EXPECT_EQ(foot_is_leaving_map(f.store, f.host, 1), c.leaving) << c.name;
  }
}

TEST(PerCell, FactoryClearance) {
  Fixture f;
  f.add(1, EntityCategory::Unit, kCellTwo);
  f.add(2, EntityCategory::Structure, kCellTwo);
  unit_per_cell_building_scatter(f.occupancy, f.store, f.host, 1);
  EXPECT_TRUE(f.host.calls.empty());
  // Until now the building existed in the store but not in the cell, so no scatter was asked for.
  // Once it is listed the unit scatters, and a navigation target set on the unit stops that again.
  f.list(2);
  unit_per_cell_building_scatter(f.occupancy, f.store, f.host, 1);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"scatter 1 1 1"}));
  f.host.calls.clear();
  f.store.get_mut(1)->navigation.nav_com = sim::components::NavTargetRef::cell(9, 9);
  unit_per_cell_building_scatter(f.occupancy, f.store, f.host, 1);
  EXPECT_TRUE(f.host.calls.empty());

  // With a return cell the unit is sent there first (queue, destination, commence), and only then
  // is the cell archived and the follow-up mission queued.
  f.host.return_cell = Cell{12, 13};
  unit_factory_post(f.store, f.host, 1);
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"queue 1 2", "destination 1 12,13 true", "commence 1",
                                                    "archive 1 12,13", "queue follow-up 1 11"}));
  f.host.calls.clear();
  f.host.return_cell.reset();
  // Seeded so that the clearing can be seen: without a return cell the archived target is dropped
  // and the host gets no call.
  f.store.get_mut(1)->seldom->base_defense_response.archive_target = sim::combat::attack_target::CellTarget{};
  unit_factory_post(f.store, f.host, 1);
  EXPECT_FALSE(f.store.get(1)->archive_target());
  EXPECT_TRUE(f.host.calls.empty());
  EXPECT_FALSE(per_cell_owner_alive(f.store, 9));
  EXPECT_TRUE(per_cell_owner_alive(f.store, 1));
}

}  // namespace
