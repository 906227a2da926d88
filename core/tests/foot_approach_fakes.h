/*
 * Stands in for the game world that the approach planner reads through ApproachView. A test builds
 * a FakeView, usually with duel(), edits its public fields and passes it on as const; the
 * planner's calls then land in the overrides, which answer from whatever the fields hold at that
 * moment. Lookups by id return a copy or nullopt, while many other answers ignore the ids they are
 * given. With record set, some overrides also log their arguments in mutable vectors, and these
 * keep growing from one plan to the next until the test clears them.
 */
#pragma once

// A small world for the foot approach tests: objects, types and houses by
// id, and every neighbouring answer as a field or a function.

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "sim/movement/foot_approach/approach_view.h"
#include "sim/pathfinding/reachability_precheck.h"

namespace foot_approach_fakes {

using namespace sim::movement::foot_approach;

// kRed and kBlue key the houses map and the other three key the types map, by their value. An id
// without an entry reads as absent, which is how a test makes a type disappear.
inline constexpr InternedId kRed{1};
inline constexpr InternedId kBlue{2};
inline constexpr InternedId kTank{10};
inline constexpr InternedId kTrooper{11};
inline constexpr InternedId kDepot{12};

// A point's cell centre.
inline std::int32_t centre(std::int32_t cell) { return cell * 256 + 128; }

// The defaults let a plan run to an approach cell: grids present, every point in weapon reach,
// every cell open, every zone cost 0. Only fires_from_here is false, since a mover that can
// already fire would stay where it is.
class FakeView : public ApproachView {
 public:
  ApproachRules rule_values;
  std::int32_t frame_number = 100;
  std::map<std::uint64_t, ApproachObject> objects;
  std::map<std::uint32_t, ApproachType> types;
  std::map<std::uint32_t, ApproachHouse> houses;
  // Pairs are ordered: {1, 2} does not imply {2, 1}, and a house is not even allied to itself
  // without an entry.
  std::set<std::pair<std::uint32_t, std::uint32_t>> alliances;
  std::map<std::uint64_t, TerrainObjectFacts> terrain_objects;
  bool terrain = true;
  bool zones = true;
  std::optional<std::pair<std::int32_t, std::int32_t>> size = std::pair{300, 300};
  std::set<std::uint64_t> crushers;
  // Keyed by the first object asked about; the second id is ignored, so one entry is the distance
  // from that object to everything.
  std::map<std::uint64_t, std::int32_t> distances;
  // Two different absences are possible: an empty optional means nothing could be chosen, and a
  // choice with empty refs means a choice without a weapon. The planner treats them differently.
  std::optional<WeaponChoice> choice = WeaponChoice{0, WeaponRefs{7, 0}};
  ProjectileFlags projectile;
  std::int32_t range = 1152;
  // Answers for entity targets only; a cell target is answered by cell_in_range_answer instead.
  bool fires_from_here = false;
  std::uint8_t cell_in_range_answer = 0;
  std::function<bool(const DriveCoord&)> reaches = [](const DriveCoord&) { return true; };
  bool flight = true;
  std::set<std::pair<std::int32_t, std::int32_t>> bridge_cells;
  // A cell listed here has neither a centre height nor a bridge bit, so both lookups return
  // nullopt for it.
  std::set<std::pair<std::int32_t, std::int32_t>> unindexed_cells;
  std::set<std::pair<std::int32_t, std::int32_t>> cliffs;
  // The tests use 0 for a cell that may be entered and 2, 3 or 4 for one that may not.
  std::function<std::uint8_t(std::int32_t, std::int32_t)> passability = [](std::int32_t, std::int32_t) {
    return std::uint8_t{0};
  };
  std::function<util::Result<std::int32_t>(CellXy, CellXy)> zone_cost = [](CellXy, CellXy) {
    return util::Result<std::int32_t>(0);
  };
  std::optional<CellXy> nearby = CellXy{5, 5};
  // Routes every zone cost through the memo when one is given, remembering
  // the cost as the one zone of a level-0 route.
  bool fill_memos = false;
  // Replaces the map-size playfield when set.
  std::function<bool(std::int32_t, std::int32_t)> playfield;

  // What the single-threaded tests watch.
  mutable std::vector<DriveCoord> reach_points;
  mutable std::vector<CellXy> nearby_asked;
  // Holds addresses for identity checks, with a null entry when the call came without a memo.
  mutable std::vector<const void*> memos_seen;
  // Off by default because the vectors above have no lock: a view read from several threads must
  // leave it off.
  bool record = false;

  // Returns a reference to the stored object, so a caller can go on setting fields in the same
  // statement. References into a std::map survive later inserts, but adding the same id again
  // overwrites every field.
  ApproachObject& add(std::uint64_t id, EntityCategory category, InternedId type, InternedId owner, std::int32_t cx,
                      std::int32_t cy) {
    ApproachObject o;
    o.id = id;
    // Slot equals id and the generation is 1, so the candidate {1, 1, 1} matches object 1 until a
    // test changes its generation.
    o.slot = static_cast<std::uint32_t>(id);
    o.generation = 1;
    o.category = category;
    o.type_ref = type;
    o.owner = owner;
    o.x = centre(cx);
    o.y = centre(cy);
    // Derived from the category once, here. A test that later changes the category keeps the old
    // locomotor kind.
    o.locomotor_kind = category == EntityCategory::Infantry ? 2 : 0;
    o.mission = kMissionAttack;
    return objects[id] = o;
  }

  const ApproachRules& rules() const override { return rule_values; }
  std::int32_t frame() const override { return frame_number; }
  std::optional<ApproachObject> object(std::uint64_t id) const override {
    const auto it = objects.find(id);
    return it == objects.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<ApproachType> type_of(InternedId type) const override {
    const auto it = types.find(type.value);
    return it == types.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<ApproachHouse> house(InternedId owner) const override {
    const auto it = houses.find(owner.value);
    return it == houses.end() ? std::nullopt : std::optional(it->second);
  }
  bool allied(InternedId a, InternedId b) const override { return alliances.contains({a.value, b.value}); }
  std::optional<TerrainObjectFacts> terrain_object(std::uint64_t id) const override {
    const auto it = terrain_objects.find(id);
    return it == terrain_objects.end() ? std::nullopt : std::optional(it->second);
  }
  bool has_terrain_grid() const override { return terrain; }
  bool has_zone_grids() const override { return zones; }
  std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const override { return size; }
  bool is_crusher(std::uint64_t id, std::int32_t) const override { return crushers.contains(id); }
  std::optional<std::int32_t> object_distance(std::uint64_t from, std::uint64_t) const override {
    const auto it = distances.find(from);
    return it == distances.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<WeaponChoice> select_weapon(std::uint64_t, const TargetKind&) const override { return choice; }
  ProjectileFlags projectile_flags(const WeaponRefs&) const override { return projectile; }
  std::int32_t weapon_range(std::uint64_t, std::int32_t) const override { return range; }
  bool can_fire_at_object(std::uint64_t, std::uint64_t, const WeaponChoice&) const override { return fires_from_here; }
  std::uint8_t cell_target_in_range(std::uint64_t, const CellTarget&, const WeaponChoice&) const override {
    return cell_in_range_answer;
  }
  bool weapon_reaches_from(std::uint64_t, const TargetKind&, const WeaponChoice&,
                           const DriveCoord& point) const override {
    if (record) reach_points.push_back(point);
    return reaches(point);
  }
  bool flight_predicate(std::uint64_t) const override { return flight; }
  // An object wins over a terrain object with the same id, so a test must erase the object before
  // the terrain entry can answer.
  std::optional<DriveCoord> target_coords(std::uint64_t id) const override {
    if (const auto o = object(id)) return DriveCoord{o->x, o->y, o->height};
    if (const auto t = terrain_object(id)) return DriveCoord{centre(t->cell_x), centre(t->cell_y), t->height};
    return std::nullopt;
  }
  std::optional<std::int32_t> cell_centre_height(std::int32_t x, std::int32_t y) const override {
    if (unindexed_cells.contains({x, y})) return std::nullopt;
    return 0;
  }
  bool range_coords_resolve(const TargetKind&) const override { return true; }
  util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const override {
    const auto o = object(mover);
    if (!o) return util::fail("no mover");
    return DriveCoord{o->x, o->y, o->height};
  }
  util::Result<bool> should_be_on_bridge(std::uint64_t, const DriveCoord&) const override { return false; }
  std::optional<bool> cell_bridge_bit(std::int32_t x, std::int32_t y) const override {
    if (unindexed_cells.contains({x, y})) return std::nullopt;
    return bridge_cells.contains({x, y});
  }
  bool is_destroyable_cliff(std::int32_t x, std::int32_t y) const override { return cliffs.contains({x, y}); }
  std::optional<std::uint32_t> zone_id(std::int32_t, std::int32_t, std::int8_t, std::uint8_t) const override {
    return 1;
  }
  // A playfield function takes over completely, even when size is empty. Otherwise the bounds are
  // half-open: with 300 x 300, cell 299 is inside and cell 300 is outside, and without a size
  // nothing is inside.
  bool in_playfield(std::int32_t x, std::int32_t y) const override {
    if (playfield) return playfield(x, y);
    return size && x >= 0 && y >= 0 && x < size->first && y < size->second;
  }
  std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t, std::int8_t,
                                std::uint32_t) const override {
    return passability(x, y);
  }
  std::optional<std::int32_t> ground_target_z(const DriveCoord&) const override { return 0; }
  // Logs the memo pointer before choosing a path, so a call that bypasses the memo is still seen.
  util::Result<std::int32_t> estimate_zone_cost(
      std::uint64_t, CellXy from, bool, CellXy to, bool,
      sim::pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const override {
    if (record) memos_seen.push_back(memo);
    if (!fill_memos || memo == nullptr) return zone_cost(from, to);
    namespace zh = sim::pathfinding::zone_hierarchy;
    // Packs x into the high 16 bits and y into the low 16: cell (150, 160) becomes 150 * 65536 +
    // 160 = 9830560. From and to are separate key parts, so the two directions are separate
    // entries.
    const auto key = zh::PrecheckKey{static_cast<std::uint32_t>(from.first << 16 | from.second),
                                     static_cast<std::uint32_t>(to.first << 16 | to.second), 0};
    const zh::PrecheckMemo::Answer answer = memo->memo().answer(0, key, [&]() -> zh::PrecheckMemo::Answer {
      util::Result<std::int32_t> cost = zone_cost(from, to);
      // A failed cost is passed on as the memo's error, and no route is built for it.
      if (!cost) return std::unexpected(std::move(cost.error()));
      return std::make_shared<const zh::PrecheckLevelResult>(
          zh::PrecheckLevelResult{{static_cast<std::uint32_t>(*cost)}, {}});
    });
    if (!answer) return std::unexpected(answer.error());
    // Undoes the cast made when the cost was stored; the route holds that one element, so at(0)
    // finds it.
    return static_cast<std::int32_t>((*answer)->zone_route.at(0));
  }
  std::optional<CellXy> nearby_passable_cell(std::uint64_t, CellXy near, bool, std::uint8_t, std::int8_t, std::uint32_t,
                                             std::int32_t, std::int32_t) const override {
    if (record) nearby_asked.push_back(near);
    return nearby;
  }
};

// A vehicle (id 1, red) attacking an enemy vehicle (id 2, blue) ten cells to
// its west, and a trooper type.
inline FakeView duel() {
  FakeView v;
  v.types[kTank.value] = ApproachType{};
  v.types[kTrooper.value] = ApproachType{};
  // No object in the duel uses the depot type; a test turns the target into a structure by
  // pointing its type_ref here.
  ApproachType depot;
  depot.foundation_width = 2;
  depot.foundation_height = 3;
  v.types[kDepot.value] = depot;
  // The two houses need different first values, and 77 must also appear in the memo key of a test
  // that prepares a memo for red.
  v.houses[kRed.value] = ApproachHouse{77, false, false};
  v.houses[kBlue.value] = ApproachHouse{88, false, false};
  // Ten cells are 2560 leptons, well beyond the default range of 1152, so the mover has to
  // approach. The target gets no attack target of its own.
  v.add(1, EntityCategory::Unit, kTank, kRed, 160, 150).attack_target = EntityTarget{2};
  v.add(2, EntityCategory::Unit, kTank, kBlue, 150, 150);
  return v;
}

}  // namespace foot_approach_fakes
