/*
 * Drives fa::approach_target over a flat 40 by 40 world, where a mover ten cells east of its
 * target has to find a cell to fire from. ApproachWorld builds the world and two entities, Facts
 * answers the questions the approach asks, and Services receives its orders as lines of text. A
 * test changes the answers or the entity record, calls run() once, then compares the log, the
 * points the weapon was asked about and the cells the fallback search started from. The changes
 * have to precede run(), because the log and the recorded points are written during it.
 */
#include "sim/world_movers/fire_approach.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "path_grid_support.h"
#include "world_map_support.h"
#include "world_scatter_support.h"

namespace {

using namespace scatter_world;
namespace fa = sim::world::fire_approach;
namespace foot_approach = sim::movement::foot_approach;
using fa::CellXy;
using foot_approach::ApproachHouse;
using foot_approach::ApproachObject;
using foot_approach::CellTarget;
using foot_approach::EntityTarget;
using foot_approach::TakenApproach;
using foot_approach::TargetKind;
using foot_approach::WeaponChoice;
using foot_approach::WeaponRefs;
using rules::object_type::ObjectCategory;
using Log = std::vector<std::string>;

// Ids in the entity store. The log prints the target by this number, so "destination object 2" is
// an order to head for the victim itself and not for a cell.
constexpr std::uint64_t kMover = 1;
constexpr std::uint64_t kVictim = 2;
// The target stands at cell (10, 10), 200 leptons into it along x; the
// mover stands ten cells east, so the first candidate of a ring lies east
// of the target.
constexpr std::int32_t kTargetX = 10 * 256 + 200;
// The middle of row 10: 10 * 256 + 128 = 2688. A candidate due east keeps this y, and a point has
// to move more than 128 leptons north before it falls in row 9.
constexpr std::int32_t kTargetY = 10 * 256 + 128;
// The cell of the point above, 2760 / 256 = 10 and 2688 / 256 = 10. The fallback search starts
// here when no candidate has been accepted.
constexpr CellXy kTargetCell{10, 10};

std::string cell_text(CellXy c) { return fmt::format("{},{}", c.first, c.second); }

// A reference that is not a cell is read as an object; std::get throws if it holds anything else,
// so an unexpected kind ends the test instead of logging a wrong line.
std::string reference_text(const NavTargetRef& r) {
  if (const auto* c = std::get_if<sim::components::NavCell>(&r.value)) return fmt::format("cell {},{}", c->rx, c->ry);
  return fmt::format("object {}", std::get<sim::components::NavObject>(r.value).id);
}

// Scripted answers to the questions of the approach. The defaults describe the plain case: a
// weapon is chosen, it cannot fire from where the mover stands, every candidate point reaches,
// every cell is open and a path costs nothing. A tank then goes to its first candidate, so a test
// only overrides the answer it is about.
struct Facts final : fa::FireApproachFacts {
  const Simulation* world = nullptr;
  std::map<std::uint32_t, ApproachHouse> houses;
  std::optional<WeaponChoice> choice = WeaponChoice{0, WeaponRefs{7, 0}};
  // The longest range that is used unreduced; from 512 on, 128 is taken off first. With 511 a tank
  // gets a single ring at 331 leptons, which most tests rely on for their expected cells.
  std::int32_t range = 511;
  bool fires_from_here = false;
  std::uint8_t cell_answer = 0;
  std::function<bool(const DriveCoord&)> reaches = [](const DriveCoord&) { return true; };
  bool coords_resolve = true;
  std::optional<std::int32_t> ground = 0;
  std::set<CellXy> blocked;
  // Every cell but these is blocked when set.
  std::optional<std::set<CellXy>> open_only;
  std::function<std::int32_t(CellXy, CellXy)> cost = [](CellXy, CellXy) { return 0; };
  // Lies outside the rings used here, the largest of which is 717 leptons or under three cells
  // from (10, 10). A logged destination of 5,5 therefore comes from the fallback and not from a
  // candidate.
  std::optional<CellXy> nearby = CellXy{5, 5};
  // Mutable because the const queries record their arguments. Points are stored in the order
  // asked, including those that are then refused, so the size counts the candidates tested.
  mutable std::vector<DriveCoord> reach_points;
  mutable std::vector<CellXy> nearby_asked;

  // Reads the position from the world at each call, so a test that moves an entity is answered
  // with the new place. Height is always 0, and an unknown id yields nothing.
  std::optional<DriveCoord> coords_of(std::uint64_t id) const {
    const GameEntity* e = world->substrate.store.get(id);
    if (e == nullptr) return std::nullopt;
    const auto xy = sim::movement::ground_pose::position_world_xy(e->position);
    return DriveCoord{xy.x, xy.y, 0};
  }

  void complete_object(ApproachObject&) const override {}
  bool onyx_plays() const override { return false; }
  bool counts_player_control_as_human() const override { return false; }
  std::int32_t crush_reach() const override { return 0; }
  // A house that has not been entered in the map is unknown to the approach. Only the test of the
  // target clear rule enters one, under the mover's owner.
  std::optional<ApproachHouse> house(sim::intern::InternedId owner) const override {
    const auto it = houses.find(owner.value);
    return it == houses.end() ? std::nullopt : std::optional(it->second);
  }
  bool allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  std::optional<foot_approach::TerrainObjectFacts> terrain_object(std::uint64_t) const override { return std::nullopt; }
  bool is_crusher(std::uint64_t, std::int32_t) const override { return false; }
  std::optional<std::int32_t> object_distance(std::uint64_t, std::uint64_t) const override { return std::nullopt; }
  std::optional<WeaponChoice> select_weapon(std::uint64_t, const TargetKind&) const override { return choice; }
  foot_approach::ProjectileFlags projectile_flags(const WeaponRefs&) const override { return {}; }
  std::int32_t weapon_range(std::uint64_t, std::int32_t) const override { return range; }
  bool can_fire_at_object(std::uint64_t, std::uint64_t, const WeaponChoice&) const override { return fires_from_here; }
  std::uint8_t cell_target_in_range(std::uint64_t, const CellTarget&, const WeaponChoice&) const override {
    return cell_answer;
  }
  bool weapon_reaches_from(std::uint64_t, const TargetKind&, const WeaponChoice&,
                           const DriveCoord& point) const override {
    reach_points.push_back(point);
    return reaches(point);
  }
  bool flight_predicate(std::uint64_t) const override { return true; }
  std::optional<DriveCoord> target_coords(std::uint64_t id) const override {
    // The same point at which mover() places the victim, column 10 with 200 leptons and row 10
    // with 128. The two have to change together, or the expected candidate cells no longer follow
    // from the entity.
    if (id == kVictim) return DriveCoord{kTargetX, kTargetY, 0};
    return coords_of(id);
  }
  std::optional<std::int32_t> cell_centre_height(std::int32_t, std::int32_t) const override { return 0; }
  bool range_coords_resolve(const TargetKind&) const override { return coords_resolve; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const override {
    const auto c = coords_of(mover);
    if (!c) return util::fail("no mover");
    return *c;
  }
  util::Result<bool> should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }
  // The bounds match the 40 rows of 40 cells the terrain and zone grids are built from.
  bool in_playfield(std::int32_t x, std::int32_t y) const override { return x >= 0 && y >= 0 && x < 40 && y < 40; }
  std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t, std::int8_t,
                                std::uint32_t) const override {
    const CellXy c = {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
    // open_only takes precedence: once it is set, blocked is not consulted. The answer 2 refuses a
    // cell and 0 lets the mover enter it.
    if (open_only) return open_only->contains(c) ? 0 : 2;
    return blocked.contains(c) ? 2 : 0;
  }
  std::optional<std::int32_t> ground_target_z(const DriveCoord&) const override { return ground; }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, CellXy from, bool, CellXy to, bool,
                                                sim::pathfinding::zone_hierarchy::ThreatPrecheckMemo*) const override {
    return cost(from, to);
  }
  std::optional<CellXy> nearby_passable_cell(std::uint64_t, CellXy near, bool, std::uint8_t, std::int8_t, std::uint32_t,
                                             std::int32_t, std::int32_t) const override {
    // Records where the search starts before answering, so a test can tell that the fallback ran
    // even when nearby is empty and no cell comes back.
    nearby_asked.push_back(near);
    return nearby;
  }
};

struct NoCliffs final : foot_approach::CliffCells {
  std::optional<foot_approach::CliffTile> destroyable_cliff_tile(std::int32_t, std::int32_t) const override {
    return std::nullopt;
  }
  std::optional<bool> playfield_contains(std::int32_t, std::int32_t) const override { return true; }
};

// Plays the services, the step host and the head authority in one object, so the orders from all
// three roles would reach the same log in the order they were given. Only calls that change target
// or destination are logged; the step host and head calls answer with fixed values.
struct Services final : fa::FireApproachServices, foot_approach::ApproachStepHost, foot_approach::HeadAuthority {
  Facts fact_values;
  Log log;
  std::optional<TakenApproach> batched;
  bool preflight = true;
  // Success by default. The assign functions log first and return this afterwards, so a refused
  // order still leaves its line in the log.
  util::Result<void> authority{};
  std::optional<DriveCoord> spot;
  foot_approach::ApproachThreatMemoCache memos;
  NoCliffs cliffs;

  const fa::FireApproachFacts& facts() const override { return fact_values; }
  foot_approach::ApproachStepHost& step_host() override { return *this; }
  foot_approach::HeadAuthority& head_authority() override { return *this; }
  util::Result<void> apply_head_effects(std::span<const foot_approach::HeadEffect>) override { return {}; }
  // Hands the answer out once: the exchange leaves the optional empty, and a second call finds no
  // batched approach.
  std::optional<TakenApproach> take_batched_approach(std::uint64_t) override { return std::exchange(batched, {}); }
  bool batched_destination(std::uint64_t, CellXy cell) override {
    log.push_back("batched destination " + cell_text(cell));
    return preflight;
  }
  bool batched_target_clear(std::uint64_t) override {
    log.push_back("batched clear");
    return preflight;
  }
  // Logs a cleared target and a cell target. An entity target adds no line, so a test that
  // expected one would have to extend this.
  util::Result<void> assign_target(std::uint64_t, const std::optional<TargetKind>& target) override {
    if (!target) {
      log.push_back("target none");
    } else if (const auto* c = std::get_if<CellTarget>(&*target)) {
      log.push_back(fmt::format("target cell {},{}", c->x, c->y));
    }
    return authority;
  }
  util::Result<void> assign_destination(std::uint64_t, const NavTargetRef& destination) override {
    log.push_back("destination " + reference_text(destination));
    return authority;
  }
  util::Result<void> assign_destination_keeping_queue(std::uint64_t, const NavTargetRef& destination) override {
    log.push_back("queued destination " + reference_text(destination));
    return authority;
  }
  void assign_null_destination(std::uint64_t) override { log.push_back("null destination"); }
  util::Result<std::optional<DriveCoord>> infantry_spot_at(std::uint64_t, const DriveCoord&,
                                                           const DriveCoord&) override {
    return spot;
  }
  // Returns the cell unchanged, so the logged destination is exactly the cell the approach picked.
  CellXy approach_point(std::uint64_t, CellXy cell) override { return cell; }
  // Returns a reference, which is why the cache is a member and not a local: it has to outlive
  // this call.
  sim::pathfinding::zone_hierarchy::ThreatPrecheckMemo& threat_memo(const foot_approach::ThreatMemoKey& key) override {
    return memos.memo_for({0, 0}, key);
  }
  foot_approach::ApproachBounds approach_bounds() const override { return {}; }
  const foot_approach::CliffCells& cliff_cells() const override { return cliffs; }

  // The step host and the head authority.
  void foot_mark_remove_with(std::uint64_t) override {}
  void techno_mark_after_object(std::uint64_t) override {}
  void foot_place_down(std::uint64_t) override {}
  std::optional<bool> cell_marked(std::uint64_t) const override { return true; }
  void set_cell_marked(std::uint64_t) override {}
  util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(std::uint64_t) override { return std::nullopt; }
  util::Result<void> foot_force_immediate_destination(std::uint64_t, const DriveCoord&) override { return {}; }
  bool can_fire_at(std::uint64_t, const TargetKind&, std::int32_t) const override { return false; }
  std::optional<bool> weapon_is_area_fire(std::uint64_t, std::int32_t) const override { return std::nullopt; }
  util::Result<void> infantry_do_action_from(std::uint64_t, std::int32_t) override { return {}; }
  bool is_moving(std::uint64_t) const override { return false; }
  util::Result<void> locomotor_stop_moving(std::uint64_t) override { return {}; }
  util::Result<void> infantry_request_deploy(std::uint64_t) override { return {}; }
  std::size_t pending_event_count() const override { return 0; }
  void append_pending_event(std::int32_t, std::uint64_t) override {}
  bool preflight_represented(std::uint64_t, std::int32_t, const NavTargetRef&) override { return true; }
};

// One row of forty cells, repeated forty times by the constructor. Its length has to agree with
// in_playfield and with the map size expected from the view.
const std::string kRow(40, '.');

// The world, the two types and the services of one run. The facts keep a pointer to the world
// member of this same object, so a copied or moved ApproachWorld would still ask the old one;
// tests build a fresh one in place for each case.
struct ApproachWorld : World {
  Services approach;

  ApproachWorld() {
    add_type(ObjectCategory::Vehicle, "Tank");
    add_type(ObjectCategory::Infantry, "Trooper");
    const std::vector<std::string_view> rows(40, kRow);
    // Terrain and zone grid come from the same rows, so a cell has one meaning in both.
    world.resolved_terrain = path_grid_support::grid_from_rows(rows);
    world.zone_grid = world_map_support::zone_grid_of(rows);
    approach.fact_values.world = &world;
  }
  // Returns the type for changing in place. The change applies to both entities when the victim is
  // of that type too, as it is for "Tank". An unknown name throws and so fails the test.
  rules::object_type::ObjectType& type(const std::string& name) {
    for (auto& t : rules.objects) {
      if (t.id == name) return t;
    }
    throw std::logic_error("no type");
  }
  // The mover ten cells east of its target, on an Attack mission.
  GameEntity& mover(EntityCategory category = EntityCategory::Unit) {
    const bool infantry = category == EntityCategory::Infantry;
    GameEntity& victim = add(kVictim, EntityCategory::Unit, "Tank", 10, 10, LocomotorKind::Drive, 200, 128);
    // Set before the mover is added, so no reference to the victim is used after the store has
    // changed.
    victim.owner = world.interner.intern("Blue");
    GameEntity& m = add(kMover, category, infantry ? "Trooper" : "Tank", 20, 10,
                        infantry ? LocomotorKind::Walk : LocomotorKind::Drive);
    m.owner = world.interner.intern("Red");
    m.mission.current = fa::kMissionAttack;
    m.attack_target.target = EntityTarget{kVictim};
    return m;
  }
  std::expected<void, util::Error> run() { return fa::approach_target(world, inputs, kMover, approach); }
  Facts& facts() { return approach.fact_values; }
  // The cells of the candidate points the weapon was asked about.
  std::vector<CellXy> asked_cells() const {
    // Whole cells from leptons by integer division: x = 2760 + 331 = 3091 gives 3091 / 256 = 12.
    // Refused points are included.
    std::vector<CellXy> out;
    for (const DriveCoord& p : approach.fact_values.reach_points) {
      out.emplace_back(static_cast<std::int16_t>(p.x / 256), static_cast<std::int16_t>(p.y / 256));
    }
    return out;
  }
};

// Works out the distance of the candidate rings from the weapon range. Ranges above 511 lose 128,
// then a vehicle loses 180 and infantry 282, and a positive result below 256 is raised to 256.
// Further rings follow 256 leptons closer in: 717, 461 and 205 are three, while 716 and 460 are
// two because the next would be 204.
TEST(FireApproach, TheRangeSetsTheRingDistance) {
  struct Case {
    const char* name;
    EntityCategory category;
    std::int32_t range;
    CellXy first_candidate;
    std::size_t rings;
  };
  for (const Case& c : {
           // 511 is used as is: 511 - 180 = 331.
           Case{"511", EntityCategory::Unit, 511, {12, 10}, 1},
           // 512 becomes 384: 384 - 180 = 204, raised to 256.
           Case{"512", EntityCategory::Unit, 512, {11, 10}, 1},
           // 384 - 281 - 1 = 102, raised to 256.
           Case{"infantry 384", EntityCategory::Infantry, 384, {11, 10}, 1},
           // 1024 becomes 896: rings at 716 and 460.
           Case{"716", EntityCategory::Unit, 1024, {12, 10}, 2},
           // 1025 becomes 897: rings at 717, 461 and 205.
           Case{"717", EntityCategory::Unit, 1025, {12, 10}, 3},
       }) {
    ApproachWorld w;
    w.mover(c.category);
    w.facts().range = c.range;
    // Refusing every point makes the approach walk through all its rings, so the number of
    // recorded points shows how many there were: 25 for each ring.
    w.facts().reaches = [](const DriveCoord&) { return false; };
    ASSERT_TRUE(w.run()) << c.name;
    const auto asked = w.asked_cells();
    ASSERT_EQ(asked.size(), 25 * c.rings) << c.name;
    // A ring begins due east of the target. At 331 leptons that is x = 2760 + 331 = 3091, column
    // 12; at 256 it is 3016, column 11. Cases with several rings check the count alone.
    if (c.rings == 1) {
      EXPECT_EQ(asked.front(), c.first_candidate) << c.name;
    }
    // Every candidate refused: the fallback starts from the target cell.
    EXPECT_EQ(w.facts().nearby_asked, std::vector<CellXy>{kTargetCell}) << c.name;
    EXPECT_EQ(w.approach.log, (Log{"target none", "destination cell 5,5"})) << c.name;
  }
  // A tank with range 180 gets distance 0: no ring, and the fallback decides.
  ApproachWorld w;
  w.mover();
  w.facts().range = 180;
  // Without a nearby cell the fallback still clears the target, but then orders a null destination
  // instead of a cell.
  w.facts().nearby.reset();
  ASSERT_TRUE(w.run());
  EXPECT_TRUE(w.facts().reach_points.empty());
  EXPECT_EQ(w.facts().nearby_asked, std::vector<CellXy>{kTargetCell});
  EXPECT_EQ(w.approach.log, (Log{"target none", "null destination"}));
}

// Both kinds go for the target object and keep it as target: the exact log has no "target none"
// line.
TEST(FireApproach, HunterSeekersAndVehicleThievesHeadForTheTargetItself) {
  struct Case {
    const char* name;
    EntityCategory category;
    bool hunter_seeker;
    bool vehicle_thief;
    Log log;
  };
  for (const Case& c : {
           Case{"hunter-seeker", EntityCategory::Unit, true, false, {"destination object 2"}},
           Case{"infantry thief", EntityCategory::Infantry, false, true, {"destination object 2"}},
           // The thief flag counts for infantry only.
           Case{"vehicle thief flag", EntityCategory::Unit, false, true, {"target none", "destination cell 5,5"}},
       }) {
    ApproachWorld w;
    for (const char* name : {"Tank", "Trooper"}) {
      w.type(name).behaviour.hunter_seeker = c.hunter_seeker;
      w.type(name).transport.vehicle_thief = c.vehicle_thief;
    }
    w.mover(c.category);
    // Distance 0 for a vehicle, so no ring can supply a destination. The third case then has only
    // the fallback left, which proves that the flag had no effect on a vehicle.
    w.facts().range = 180;
    ASSERT_TRUE(w.run()) << c.name;
    EXPECT_EQ(w.approach.log, c.log) << c.name;
  }
}

// Tells a target given up at once from one that is kept and goes through the search. Without
// chase, a human owner's unit gives up on Hunt and keeps on Area Guard, while a computer's does
// the reverse. A type that can approach keeps its target on Hunt, unless the unit sits in an
// open-topped transport.
TEST(FireApproach, TheTargetClearRuleFollowsMissionOwnerAndChase) {
  struct Case {
    const char* name;
    std::int32_t mission;
    bool can_approach;
    bool human;
    bool open_topped;
    bool dropped;
  };
  for (const Case& c : {
           Case{"sticky", fa::kMissionSticky, true, false, false, true},
           Case{"attack", fa::kMissionAttack, false, false, false, false},
           Case{"chaser on hunt", fa::kMissionHunt, true, true, false, false},
           Case{"human area guard", fa::kMissionAreaGuard, false, true, false, false},
           Case{"human hunt", fa::kMissionHunt, false, true, false, true},
           Case{"computer hunt", fa::kMissionHunt, false, false, false, false},
           Case{"computer area guard", fa::kMissionAreaGuard, false, false, false, true},
           Case{"inside open-topped", fa::kMissionHunt, true, true, true, true},
       }) {
    ApproachWorld w;
    w.type("Tank").combat.can_approach_target = c.can_approach;
    GameEntity& m = w.mover();
    m.mission.current = c.mission;
    if (c.open_topped) {
      m.passenger_role_mut().role = sim::passenger::Inside{.transport_id = 9, .open_topped = true};
    }
    w.facts().houses[m.owner.value] = ApproachHouse{1, c.human, false};
    w.facts().range = 180;
    ASSERT_TRUE(w.run()) << c.name;
    // True on both ways, since the fallback clears the target as well. What separates them is
    // whether a nearby cell was asked for, which the next check looks at.
    EXPECT_EQ(w.approach.log.front(), "target none") << c.name;
    // A kept target goes on to the fallback.
    EXPECT_EQ(w.facts().nearby_asked.empty(), c.dropped) << c.name;
  }
}

// The two movers get the same ring of 331 leptons, so the category alone makes the difference. No
// point of that ring lies in (12, 9): column 12 needs at least 312 leptons east, which leaves at
// most about 110 north, short of the 128 to row 9. The cell can only be reached as a neighbour.
TEST(FireApproach, ABlockedRingCellSendsOnlyVehiclesToItsNeighbours) {
  // The first candidate (12, 10) is blocked; only its northern neighbour is
  // open.
  for (const bool infantry : {false, true}) {
    ApproachWorld w;
    w.mover(infantry ? EntityCategory::Infantry : EntityCategory::Unit);
    // 741 becomes 613; 613 - 282 = 331, the vehicle's distance at 511.
    w.facts().range = infantry ? 741 : 511;
    w.facts().open_only = std::set<CellXy>{{12, 9}};
    ASSERT_TRUE(w.run());
    if (infantry) {
      EXPECT_EQ(w.approach.log.front(), "target none");
    } else {
      EXPECT_EQ(w.approach.log, (Log{"destination cell 12,9"}));
    }
  }
}

TEST(FireApproach, TheNeighbourWalkAccumulatesItsSteps) {
  // With the candidate (12, 10) and its northern neighbour blocked, the
  // second step lands on (12, 9) + (1, -1) = (13, 8), not on (13, 9).
  ApproachWorld w;
  w.mover();
  // Both cells are open, so the outcome depends on the walk: steps counted from the candidate each
  // time would end on 13,9.
  w.facts().open_only = std::set<CellXy>{{13, 8}, {13, 9}};
  ASSERT_TRUE(w.run());
  EXPECT_EQ(w.approach.log, (Log{"destination cell 13,8"}));
}

TEST(FireApproach, ThePathCostTestSkipsJumpjetsAndHandsItsCellToTheFallback) {
  for (const bool jumpjet : {false, true}) {
    ApproachWorld w;
    GameEntity& m = w.mover();
    if (jumpjet) m.locomotor->kind = LocomotorKind::Jumpjet;
    // Too costly for a ground mover, which rejects the cell the neighbour walk had found. A
    // jumpjet is not held to the cost and takes that cell.
    w.facts().cost = [](CellXy, CellXy) { return 1000; };
    // Only the first candidate passes the weapon test, and its cell is
    // blocked, so the approach ends on its northern neighbour.
    w.facts().blocked = {{12, 10}};
    w.facts().reaches = [](const DriveCoord& p) { return p.x / 256 == 12; };
    ASSERT_TRUE(w.run());
    if (jumpjet) {
      EXPECT_EQ(w.approach.log, (Log{"destination cell 12,9"}));
    } else {
      EXPECT_EQ(w.approach.log.front(), "target none");
      // The search starts from the rejected cell and not from the target cell (10, 10), so the
      // fallback stays near the place the weapon could fire from.
      EXPECT_EQ(w.facts().nearby_asked.back(), (CellXy{12, 9}));
    }
  }
}

TEST(FireApproach, ACloseRangeInfantryWithoutAFreeSpotTestsTheOrigin) {
  ApproachWorld w;
  w.type("Trooper").behaviour.close_range = true;
  w.mover(EntityCategory::Infantry);
  // Infantry at 384 gets a ring raised to 256, so candidates are tested. The spot service is left
  // empty, which stands for a cell without a free place.
  w.facts().range = 384;
  w.facts().reaches = [](const DriveCoord&) { return false; };
  ASSERT_TRUE(w.run());
  ASSERT_FALSE(w.facts().reach_points.empty());
  // The candidate of a cell without a free spot is (0, 0), a retail result
  // kept as it is.
  EXPECT_EQ(w.facts().reach_points.front(), (DriveCoord{0, 0, 0}));
}

// Each failure reaches the caller as one fixed prefix followed by the step that failed, and by the
// reason if an order was refused. The texts are compared whole.
TEST(FireApproach, ErrorsEndTheMatchWithTheirText) {
  const std::string prefix = "ordinary Foot approach requires valid live map/navigation state: ";
  struct Case {
    const char* name;
    std::function<void(ApproachWorld&)> arrange;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"undecidable cell",
       [](ApproachWorld& w) {
         w.object(kMover).attack_target.target = CellTarget{10, 10};
         w.facts().cell_answer = 2;
       },
       "Approach CanFireAt coordinate failed"},
      {"target surface", [](ApproachWorld& w) { w.facts().coords_resolve = false; }, "Approach target surface failed"},
      {"candidate surface", [](ApproachWorld& w) { w.facts().ground.reset(); }, "Approach candidate surface failed"},
      {"refused destination", [](ApproachWorld& w) { w.approach.authority = util::fail("refused"); },
       "Approach destination: refused"},
      {"refused clear",
       [](ApproachWorld& w) {
         w.object(kMover).mission.current = fa::kMissionSticky;
         w.approach.authority = util::fail("refused");
       },
       "Approach target clear: refused"},
  };
  for (const Case& c : cases) {
    ApproachWorld w;
    w.mover();
    // After mover(), because some cases change the entity record, which has to exist by then.
    c.arrange(w);
    const auto result = w.run();
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), prefix + c.message) << c.name;
  }
  // Without a zone grid the approach does not run.
  ApproachWorld w;
  w.mover();
  w.world.zone_grid.reset();
  // Success with an empty log: a missing zone grid is not an error, and no order is given.
  EXPECT_TRUE(w.run());
  EXPECT_EQ(w.approach.log, Log{});
}

// A result computed earlier is carried out without a new search. A cell is ordered directly; both
// exhausted outcomes clear the target first, then order a null destination or the fallback cell;
// keeping course orders nothing. The navigation target is dropped only when the answer asks for
// it.
TEST(FireApproach, BatchedAnswersAreAppliedAsTheyCame) {
  struct Case {
    const char* name;
    TakenApproach taken;
    Log log;
  };
  for (const Case& c : {
           Case{"cell", {foot_approach::kApproachCell, {4, 5}, true, false}, {"batched destination 4,5"}},
           Case{"exhausted",
                {foot_approach::kExhaustedNoCell, {0, 0}, false, false},
                {"batched clear", "null destination"}},
           Case{"fallback",
                {foot_approach::kExhaustedFallback, {6, 7}, false, false},
                {"batched clear", "batched destination 6,7"}},
           Case{"nothing", {foot_approach::kKeepCourse, {0, 0}, true, false}, {}},
       }) {
    ApproachWorld w;
    GameEntity& m = w.mover();
    m.navigation.nav_com = NavTargetRef::cell(3, 3);
    w.approach.batched = c.taken;
    ASSERT_TRUE(w.run()) << c.name;
    EXPECT_EQ(w.approach.log, c.log) << c.name;
    EXPECT_EQ(w.object(kMover).navigation.nav_com.has_value(), !c.taken.reset_nav_com) << c.name;
  }
}

// The queue goes before the search: the exact log shows one order, through the call that keeps the
// queue, and no candidate cell after it.
TEST(FireApproach, AQueuedDestinationIsTakenAndPopped) {
  ApproachWorld w;
  GameEntity& m = w.mover();
  m.navigation.push_nav_queue_front(NavTargetRef::cell(7, 8));
  ASSERT_TRUE(w.run());
  EXPECT_EQ(w.approach.log, (Log{"queued destination cell 7,8"}));
  EXPECT_TRUE(w.object(kMover).navigation.nav_queue().empty());
}

// The distance is measured from the target and not from the mover. At 256 leptons a cell, 29 cells
// are 7424, far beyond the range of 511, while column 11 is next to the target.
TEST(FireApproach, AFarNavigationTargetIsDropped) {
  // A navigation target 29 cells from the target lies beyond the range; one
  // a cell away is kept.
  for (const std::uint16_t x : {std::uint16_t{11}, std::uint16_t{39}}) {
    ApproachWorld w;
    GameEntity& m = w.mover();
    m.navigation.nav_com = NavTargetRef::cell(x, 10);
    ASSERT_TRUE(w.run());
    const bool far = x == 39;
    EXPECT_EQ(w.object(kMover).navigation.nav_com.has_value(), !far) << x;
  }
}

// Checks how entity, type and map data are translated for the approach. Missing objects, unknown
// types and cells off the map yield nothing instead of a default value.
TEST(FireApproach, TheViewReadsTheEntityRecord) {
  ApproachWorld w;
  w.type("Tank").movement.omni_crusher = true;
  w.type("Tank").combat.can_recalc_approach_target = false;
  GameEntity& m = w.mover();
  m.mission.current = -1;
  m.on_bridge.value = true;
  m.passenger_role_mut().role = sim::passenger::Inside{.transport_id = 9, .open_topped = true};
  const fa::WorldApproachView view(w.world, w.rules, w.facts());
  const auto o = view.object(kMover);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->x, 20 * 256 + 128);
  EXPECT_EQ(o->y, 10 * 256 + 128);
  EXPECT_EQ(o->on_bridge, 1);
  EXPECT_TRUE(o->inside_open_topped);
  EXPECT_FALSE(o->current_mission());
  EXPECT_EQ(o->attack_target, TargetKind{EntityTarget{kVictim}});
  EXPECT_FALSE(view.object(99));
  // A mission number past a byte is no mission, not its low byte.
  w.object(kMover).mission.current = 257;
  EXPECT_FALSE(view.object(kMover)->current_mission());
  const auto type = view.type_of(o->type_ref);
  ASSERT_TRUE(type);
  EXPECT_TRUE(type->can_approach_target);
  EXPECT_FALSE(type->can_recalc_approach_target);
  EXPECT_TRUE(type->omni_crusher);
  EXPECT_FALSE(view.type_of(w.world.interner.intern("Nothing")));
  EXPECT_EQ(view.map_size(), (std::pair{40, 40}));
  EXPECT_EQ(view.cell_bridge_bit(3, 3), false);
  EXPECT_EQ(view.cell_bridge_bit(-1, 3), std::nullopt);
  EXPECT_TRUE(view.zone_id(20, 10, type->movement_zone, 0));
}

}  // namespace
