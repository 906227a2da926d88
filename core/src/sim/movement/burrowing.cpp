// The burrowing setter and its route planner.

#include "sim/movement/burrowing.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "util/native_x87/sqrt_approx.h"

namespace sim::movement::burrowing {
namespace {

// Tested against the target's cell flags in both entry points, and against the unit's own cell
// when a moving unit is retasked.
constexpr std::uint16_t kBridgeFlag = 0x100;

std::unexpected<util::Error> fail(const char* text) { return std::unexpected(util::Error(std::string(text))); }

// Integer division drops the position inside the cell, so x = 700 gives cell 2. It rounds toward
// zero, so -1 to -255 also give cell 0.
Cell cell_of(const DriveCoord& c) {
  return {static_cast<std::int16_t>(c.x / 256), static_cast<std::int16_t>(c.y / 256)};
}

NavTargetRef cell_target(Cell c) {
  return NavTargetRef::cell(static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.y));
}

// Cell (0,0) counts as a miss just like an empty answer, so no search here can ever send a unit to
// the map's origin cell.
std::optional<Cell> found(const std::optional<Cell>& c) {
  if (!c || (c->x == 0 && c->y == 0)) return std::nullopt;
  return c;
}

// A missing zone is an error, not an empty value, because a request whose zone is left unset would
// not tie the search to a zone.
util::Result<std::uint32_t> zone_of(BurrowingHost& host, Cell cell, MovementZone zone_class, bool on_bridge) {
  if (!host.has_zone_grid()) return fail("burrowing route requires zone topology");
  const auto zone = host.zone_id(cell, zone_class, on_bridge);
  if (!zone) return fail("burrowing route requires the native movement row");
  return *zone;
}

// The world's parts are asked for in this order: zone grid, playfield
// bounds, Map Size.
util::Result<bool> reachable(BurrowingHost& host, Cell source, Cell target, bool source_bridge, bool target_bridge) {
  if (!host.has_zone_grid()) return fail("burrowing route requires zone topology");
  if (!host.has_playfield_bounds()) return fail("burrowing route requires playfield bounds");
  if (!host.has_map_size()) return fail("burrowing route requires Map Size");
  const std::uint8_t answer = host.can_reach_normal(source, target, source_bridge, target_bridge);
  // Answer 2 has to be caught before the comparison below, which would otherwise report missing
  // topology as "not reachable" and start a detour.
  if (answer == 2) return fail("burrowing route requires the native movement row");
  return answer == 1;
}

util::Result<Cell> endpoint(BurrowingHost& host, Cell from, Cell to) {
  if (!host.has_zone_grid()) return fail("burrowing route requires bridge records");
  return host.bridge_endpoint(from, to);
}

// The search centre and the cell that supplies the zone may differ. On a bridge-to-bridge move the
// second search looks around E2 but in the zone of E1, so both stops are requested in one zone.
util::Result<std::optional<Cell>> nearby_burrowable_in_zone(BurrowingHost& host, Cell around, Cell zone_cell) {
  const auto zone = zone_of(host, zone_cell, MovementZone::Normal, false);
  if (!zone) return std::unexpected(zone.error());
  NearbyRequest request;
  request.zone = *zone;
  request.burrow = true;
  return found(host.nearby_passable_cell(around, request));
}

// No zone is set, so unlike the search above the cell found may lie in a different zone from the
// unit.
std::optional<Cell> nearby(BurrowingHost& host, Cell around, bool on_bridge, bool second_switch) {
  NearbyRequest request;
  request.on_bridge = on_bridge;
  request.switches = {true, second_switch};
  request.burrow = true;
  return found(host.nearby_passable_cell(around, request));
}

// A unit below the surface gets none, and its zone is not looked up.
util::Result<std::optional<Cell>> normal_fallback(BurrowingHost& host, std::uint64_t unit, Cell source, Cell target,
                                                  int p) {
  // This is an empty success, not an error: the planner then answers with no destination.
  if (host.height(unit) < 0) return std::optional<Cell>{};
  const auto zone = zone_of(host, source, MovementZone::Normal, p == 0);
  if (!zone) return std::unexpected(zone.error());
  // The value p comes from Row::fallback: 0 searches at bridge level, and 2 turns the second
  // switch off. The burrow field stays false, so this last resort does not ask for a cell that
  // allows digging.
  NearbyRequest request;
  request.zone = *zone;
  request.on_bridge = p == 0;
  request.switches = {true, p != 2};
  return found(host.nearby_passable_cell(target, request));
}

// Symbolic cells that let the route table stay constant: S is the unit's cell, T the target's, E1
// the bridge endpoint from S toward T, and E2 the endpoint resolved at T. The planner's `at` turns
// them into real cells.
enum class End : std::uint8_t { S, T, E1, E2 };

// The recipe for one combination of source and target. The planner tries the parts in turn: test,
// searches, reach, replacement, fallback; the plain route is used when the test says no detour is
// needed or when reach succeeds.
struct Row {
  // The two ends handed to needs_burrowing_route. Without a test the plain route is taken at once.
  std::optional<std::array<End, 2>> test;
  std::vector<End> route;
  // (around, zone cell)
  std::vector<std::pair<End, End>> searches;
  // Bridge flags of source and target for the reachability check made after a search has failed.
  std::array<bool, 2> reach{false, false};
  // The on_bridge and second_switch arguments for a search around T whose result takes the place
  // of the target.
  std::optional<std::array<bool, 2>> replacement;
  // When set, the replacement is tried only if the first search found a cell, and it must differ
  // from that cell, which is queued ahead of it.
  bool replacement_needs_first = false;
  int fallback = 0;
};

// Rows 0 to 2 start on a bridge, 3 to 5 where the unit can dig, and 6 to 8 elsewhere. A bridge
// start ignores source_digs, and a bridge target ignores target_allows. Digging ground to digging
// ground picks row 3, which has no test and no stops, so the target itself is the first leg.
const Row& row_for(bool on_bridge, bool source_digs, bool target_bridge, bool target_allows) {
  using E = End;
  static const std::array<Row, 9> kRows = {{
      {{{E::E1, E::E2}}, {E::E1, E::E2}, {{E::E1, E::E1}, {E::E2, E::E1}}, {true, true}, {{true, false}}, true, 0},
      {{{E::E1, E::T}}, {E::E1}, {{E::E1, E::E1}}, {true, false}, std::nullopt, false, 0},
      {{{E::E1, E::T}}, {E::E1}, {{E::E1, E::E1}, {E::T, E::T}}, {true, false}, {{true, true}}, true, 0},
      {std::nullopt, {}, {}, {false, false}, std::nullopt, false, 0},
      {{{E::S, E::E2}}, {E::E2}, {{E::E2, E::E2}}, {false, true}, {{false, false}}, false, 1},
      {{{E::S, E::T}}, {}, {{E::T, E::T}}, {true, true}, {{false, false}}, false, 2},
      {{{E::S, E::E2}}, {E::E2}, {{E::S, E::S}, {E::E2, E::E2}}, {false, true}, {{false, false}}, true, 2},
      {{{E::S, E::T}}, {}, {{E::S, E::S}}, {false, false}, std::nullopt, false, 2},
      {{{E::S, E::T}}, {}, {{E::S, E::S}, {E::T, E::T}}, {true, true}, {{false, false}}, true, 2},
  }};
  if (on_bridge) return kRows[target_bridge ? 0 : target_allows ? 1 : 2];
  if (source_digs) return kRows[target_bridge ? 4 : target_allows ? 3 : 5];
  return kRows[target_bridge ? 6 : target_allows ? 7 : 8];
}

// Expects a queue already emptied by the planner, since the front entry popped at the end must be
// the first leg of this route. With stops A and B and target T it queues A, B, T, returns A and
// leaves B, T. With no stops it returns the target and leaves the queue empty.
std::optional<NavTargetRef> commit_route(BurrowingHost& host, std::uint64_t unit, const std::vector<Cell>& route,
                                         const NavTargetRef& final_target) {
  host.set_change_mark(unit);
  host.ensure_nav_overflow(unit);
  for (const Cell c : route) host.append_nav_queue(unit, cell_target(host.canonical_cell(c)));
  host.append_nav_queue(unit, final_target);
  return host.pop_nav_queue_front(unit);
}

}  // namespace

// True means the plain route will not do. Distance is the larger of the two axis differences: 0 or
// 1 needs no detour, 12 or more does, and 2 to 11 is settled by path cost, where 15 is still
// acceptable and 16 is not. From (10,10) to (13,18) the distance is 8, so the cost decides.
util::Result<bool> needs_burrowing_route(BurrowingHost& host, Cell source, Cell target, std::uint64_t unit) {
  if (host.height(unit) < 0) return true;
  const auto reach = reachable(host, source, target, false, false);
  if (!reach) return std::unexpected(reach.error());
  if (!*reach) return true;
  const std::int32_t d =
      std::max(std::abs(std::int32_t{source.x} - target.x), std::abs(std::int32_t{source.y} - target.y));
  // Comes before the playfield test, so a reachable neighbouring cell passes even outside the
  // playfield.
  if (d <= 1) return false;
  if (d > 11) return true;
  if (!host.cell_in_playfield(source) || !host.cell_in_playfield(target)) return true;
  const auto cost = host.estimate_zone_cost(source, target);
  if (!cost) return std::unexpected(cost.error());
  return *cost > 15;
}

util::Result<std::optional<NavTargetRef>> burrowing_plan_destination(BurrowingHost& host, std::uint64_t unit,
                                                                     const NavTargetRef& target) {
  // Cleared before anything can fail, so every error or empty answer below leaves the queue empty.
  host.clear_nav_queue(unit);
  const auto coordinate = host.navigation_coordinate(unit);
  if (!coordinate) return fail("retired burrowing Unit");
  const Cell s = cell_of(*coordinate);
  const bool on_bridge = host.foot_should_be_on_bridge(unit);
  if (!host.has_terrain()) return fail("burrowing setter requires map cells");
  // A unit already below the surface counts as able to dig, whatever its cell allows.
  const bool source_digs = host.cell_allows_burrowing(s) || host.height(unit) < 0;
  const auto to = host.target_coords(target);
  if (!to) return fail("burrowing destination object disappeared");
  const Cell t = cell_of(*to);
  const bool target_bridge = (host.cell_flags(t) & kBridgeFlag) != 0;
  const bool target_allows = host.cell_allows_burrowing(t);

  // These stay at their default unless the matching bridge flag is set. That is enough because
  // rows naming E1 are picked only for a bridge start and rows naming E2 only for a bridge target;
  // a new row must keep to this.
  Cell e1{};
  Cell e2{};
  if (on_bridge) {
    const auto e = endpoint(host, s, t);
    if (!e) return std::unexpected(e.error());
    e1 = *e;
  }
  if (target_bridge) {
    const auto e = endpoint(host, t, t);
    if (!e) return std::unexpected(e.error());
    e2 = *e;
  }
  const auto at = [&](End end) {
    switch (end) {
      case End::S:
        return s;
      case End::T:
        return t;
      case End::E1:
        return e1;
      case End::E2:
        return e2;
    }
    return s;
  };
  const Row& row = row_for(on_bridge, source_digs, target_bridge, target_allows);
  const auto plain_route = [&] {
    std::vector<Cell> route;
    for (std::size_t i = 0; i < row.route.size(); ++i) {
      // A first stop equal to the unit's own cell would be a leg to where it already stands. In
      // row 4, E2 equal to S leaves no stops, so the target becomes the first leg.
      if (i == 0 && at(row.route[i]) == s) continue;
      route.push_back(at(row.route[i]));
    }
    return route;
  };

  bool needed = false;
  if (row.test) {
    const auto need = needs_burrowing_route(host, at((*row.test)[0]), at((*row.test)[1]), unit);
    if (!need) return std::unexpected(need.error());
    needed = *need;
  }
  if (!needed) return commit_route(host, unit, plain_route(), target);

  // The searches stop at the first that finds nothing.
  std::vector<Cell> searched;
  // Each row that gets here has at least one search, since the only row without any also has no
  // test and has returned above.
  for (const auto& [around, zone_cell] : row.searches) {
    const auto cell = nearby_burrowable_in_zone(host, at(around), at(zone_cell));
    if (!cell) return std::unexpected(cell.error());
    if (!*cell) break;
    searched.push_back(**cell);
  }
  // The found cells replace the row's plain stops only when every search succeeded; a partial
  // result goes on to the checks below.
  if (searched.size() == row.searches.size()) return commit_route(host, unit, searched, target);

  const auto reach = reachable(host, s, t, row.reach[0], row.reach[1]);
  if (!reach) return std::unexpected(reach.error());
  if (*reach) return commit_route(host, unit, plain_route(), target);

  // Searches run in order and stop at the first miss, so a non-empty list always begins with the
  // first search's cell.
  const std::optional<Cell> first = searched.empty() ? std::nullopt : std::optional<Cell>(searched.front());
  if (row.replacement && (!row.replacement_needs_first || first)) {
    const auto replacement = nearby(host, t, (*row.replacement)[0], (*row.replacement)[1]);
    if (replacement && (!row.replacement_needs_first || *replacement != *first)) {
      std::vector<Cell> route;
      if (row.replacement_needs_first) route.push_back(*first);
      // The replacement is queued as the final target, so the original target is not part of this
      // route.
      return commit_route(host, unit, route, cell_target(host.canonical_cell(*replacement)));
    }
  }
  const auto fallback = normal_fallback(host, unit, s, t, row.fallback);
  if (!fallback) return std::unexpected(fallback.error());
  if (!*fallback) return std::optional<NavTargetRef>{};
  return commit_route(host, unit, {}, cell_target(host.canonical_cell(**fallback)));
}

// Three outcomes: the target passes through unchanged, a moving unit is given a cell to stand on
// while the target waits in its nav list, or the planner supplies a first leg. The burrow flag
// comes back true only with the target as given.
util::Result<SetterAnswer> burrowing_setter_destination(BurrowingHost& host, std::uint64_t unit,
                                                        const std::optional<NavTargetRef>& target, bool incoming) {
  if (!target) return SetterAnswer{target, incoming};
  if (!host.unit_present(unit)) return fail("retired burrowing Unit");
  const auto zone = host.type_movement_zone(unit);
  if (!zone) return fail("burrowing Unit type disappeared");
  if (*zone != MovementZone::Subterranean) return SetterAnswer{target, incoming};

  // The motion query needs a locomotor whatever its kind.
  const auto kind = host.locomotor_kind(unit);
  if (!kind) return fail("burrowing Unit has no locomotor");
  if (*kind == LocomotorKind::Drive && host.is_moving(unit)) {
    host.set_change_mark(unit);
    // The real target is saved here because the answer returned below is only the standing cell.
    // These writes come before the terrain check, so they remain even when that check fails.
    host.prepend_nav_list(unit, *target);
    host.clear_nav_queue(unit);
    if (!host.has_terrain()) return fail("burrowing retask requires map cells");
    Cell stand = host.navigation_cell(unit);
    // The cell carries a bridge but the unit does not belong on it, so a ground-level cell in the
    // same zone is looked for; if none is found, the unit's own cell is kept.
    if ((host.cell_flags(stand) & kBridgeFlag) != 0 && !host.foot_should_be_on_bridge(unit)) {
      const auto zone_id = zone_of(host, stand, MovementZone::Subterranean, false);
      if (!zone_id) return std::unexpected(zone_id.error());
      NearbyRequest request;
      request.zone = *zone_id;
      request.zone_class = MovementZone::Subterranean;
      request.switches = {true, false};
      if (const auto c = found(host.nearby_passable_cell(stand, request))) stand = *c;
    }
    return SetterAnswer{cell_target(stand), false};
  }
  if (!incoming) return SetterAnswer{target, false};

  const bool on_bridge = host.on_bridge(unit);
  const auto coordinate = host.navigation_coordinate(unit);
  if (!coordinate) return fail("retired burrowing Unit");
  const Cell s = cell_of(*coordinate);
  if (!host.has_terrain()) return fail("burrowing setter requires map cells");
  const bool source_allows = host.cell_allows_burrowing(s);
  const auto to = host.target_coords(*target);
  if (!to) return fail("burrowing destination object disappeared");
  const Cell t = cell_of(*to);
  const bool target_bridge = (host.cell_flags(t) & kBridgeFlag) != 0;
  const bool target_allows = host.cell_allows_burrowing(t);
  const std::int32_t height = host.height(unit);

  // The direct burrow is allowed in two cases: ground to ground with digging possible at both
  // ends, or both ends on the same bridge. All other moves go to the planner.
  if (!on_bridge) {
    if (!target_bridge && (source_allows || height < 0) && target_allows) return SetterAnswer{target, true};
  } else if (target_bridge) {
    if (!host.has_zone_grid()) return fail("burrowing setter requires bridge records");
    const auto source_record = host.high_bridge_record(s);
    const auto target_record = host.high_bridge_record(t);
    if (source_record && target_record && source_record->index == target_record->index) {
      if (source_record->flag) return SetterAnswer{target, true};
      // Each cell is resolved against itself, giving the endpoint belonging to that cell; the move
      // stays direct when the two endpoints are at most about 2 cells apart.
      const auto a = endpoint(host, s, s);
      if (!a) return std::unexpected(a.error());
      const auto b = endpoint(host, t, t);
      if (!b) return std::unexpected(b.error());
      const std::array<std::int32_t, 2> delta{std::int32_t{a->x} - b->x, std::int32_t{a->y} - b->y};
      if (util::native_x87::sqrt_approx_length(delta) <= 2) return SetterAnswer{target, true};
    }
  }
  const auto leg = burrowing_plan_destination(host, unit, *target);
  if (!leg) return std::unexpected(leg.error());
  return SetterAnswer{*leg, false};
}

}  // namespace sim::movement::burrowing
