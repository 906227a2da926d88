/*
 * Decides whether an object should move out of the way and passes the resulting action to the
 * host. The two unit functions share one admission test and pick a cell themselves; the idle and
 * damage functions only queue a scatter request for later handling. Facts are fetched by id, and
 * an object without facts is left alone. The order of tests in unit_scatter_from matters, because
 * one of them may draw from the random generator.
 */
#include "sim/movement/scatter.h"

#include "sim/rng/sim_rng.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"

namespace sim::movement::scatter {

namespace {

// A mission outside 0 to 31 has no entry. The two predicates below then give the permissive
// answer: scatter is allowed and the mission is not paralyzed.
const rules::mission_data::MissionControlEntry* control_entry(std::int32_t mission,
                                                              const rules::mission_data::MissionControl& control) {
  if (mission < 0 || mission > 31) return nullptr;
  return &control.entries[static_cast<std::size_t>(mission)];
}

}  // namespace

bool mission_permits_scatter(std::int32_t mission, const rules::mission_data::MissionControl& control) {
  const auto* entry = control_entry(mission, control);
  return entry == nullptr || entry->scatter;
}

bool mission_paralyzed(std::int32_t mission, const rules::mission_data::MissionControl& control) {
  const auto* entry = control_entry(mission, control);
  return entry != nullptr && entry->paralyzed;
}

bool has_scatter_ability(std::int32_t rank_value, const rules::object_type::AbilityFlags& veteran,
                         const rules::object_type::AbilityFlags& elite) {
  using rules::object_type::Ability;
  // The top rank also keeps the veteran abilities: rank 200 checks both sets, 150 only the veteran
  // set, and 99 has neither.
  if (rank_value >= 200) return veteran.has(Ability::Scatter) || elite.has(Ability::Scatter);
  if (rank_value >= 100) return veteran.has(Ability::Scatter);
  return false;
}

bool facing_turning(const facing_class::FacingClass& facing, std::int32_t frame) {
  // The rate is read as signed 16 bits, so 0xFFFF becomes -1 and counts as not turning, as does a
  // facing without a start frame.
  if (static_cast<std::int16_t>(facing.rot_per_frame) < 1 || !facing.start_frame) return false;
  // Widened to 64 bits so the subtraction cannot overflow. With start 100 and duration 10, frame
  // 109 leaves 1 and is still turning; frame 110 leaves 0 and is not.
  const std::int64_t since = static_cast<std::int64_t>(frame) - static_cast<std::int64_t>(*facing.start_frame);
  return static_cast<std::int64_t>(facing.duration_frames) - since > 0;
}

bool unit_scatter_admitted(const UnitScatterFacts& facts, bool forced, bool no_kidding,
                           const rules::mission_data::MissionControl& control, std::int32_t frame) {
  if (facts.onyx_scatter_immune) return false;
  // These missions refuse even a forced scatter. The control table further down is asked about
  // current_mission, a separate field, and forced bypasses it.
  if (facts.mission == kMissionSleep || facts.mission == kMissionSticky || facts.mission == kMissionUnload) {
    return false;
  }
  if (facts.is_train || !facts.has_locomotor) return false;
  if (facts.teleport_locomotor) return false;
  if (!forced && !mission_permits_scatter(facts.current_mission, control)) return false;
  if (facing_turning(facts.body, frame)) return false;
  // A unit that already has a nav com is admitted only with no_kidding.
  const bool kidding_not = no_kidding || !facts.has_nav_com;
  if (!kidding_not || facts.deployed) return false;
  return facts.powered;
}

std::int32_t direction_from(const ScatterSource& source, const ScatterSource& object) {
  // Measured from the source towards the object, so the result points away from the source.
  const auto facing = static_cast<std::uint16_t>(
      util::direction_tables::native_angle::facing16_between({source.x, source.y}, {object.x, object.y}));
  return util::direction_tables::quantize::dir_from_facing16(facing);
}

util::Result<void> unit_scatter_from(ScatterHost& host, std::uint64_t id, const ScatterSource& source, bool forced,
                                     bool no_kidding, const rules::mission_data::MissionControl& control,
                                     std::int32_t frame, rng::SimRng& generator) {
  const auto facts = host.unit_scatter_facts(id);
  if (!facts || !unit_scatter_admitted(*facts, forced, no_kidding, control, frame)) return {};
  if (mission_paralyzed(facts->current_mission, control)) return {};
  if (host.harvester_unloading(id)) return {};
  if (facts->has_nav_com && host.rotating(id)) return {};
  // The draw happens only for an unforced unit with a target, and 1 in 4 goes on. Moving this
  // test, or drawing unconditionally, would change how many numbers are consumed and so shift
  // later results from the same generator.
  if (!forced && host.target_present(id) && generator.next_range_u32_inclusive(1, 4) != 1) return {};
  const std::int32_t d = direction_from(source, host.coordinate(id));
  const std::uint32_t r = generator.next_range_u32_inclusive(0, 2);
  // Adding 7 is subtracting 1 modulo 8 without going negative, so the search starts at D - 1, D or
  // D + 1. D = 0 with R = 0 gives 7; D = 7 with R = 2 gives 16 & 7 = 0.
  const auto start = static_cast<std::int32_t>((static_cast<std::uint32_t>(d) + r + 7) & 7);  // D + R - 1
  auto cell = scatter_cell::foot_scatter_neighbor(host, id, start);
  // A failed search is passed on as an error, but an empty result is a success that queues
  // nothing.
  if (!cell) return std::unexpected(std::move(cell.error()));
  if (*cell) {
    host.queue_move_mission(id);
    host.queue_cell_destination(id, **cell);
  }
  return {};
}

std::optional<CellXy> scatter_nearby_cell(const ScatterHost& host, std::uint64_t id) {
  const auto coordinate = host.navigation_coordinate(id);
  if (!coordinate) return std::nullopt;
  return host.nearby_passable_cell(id, scatter_cell::cell_of(*coordinate));
}

// True only when a destination was queued. Unlike unit_scatter_from it queues no mission and draws
// no random number.
bool unit_scatter_null(ScatterHost& host, std::uint64_t id, bool forced, bool no_kidding,
                       const rules::mission_data::MissionControl& control, std::int32_t frame) {
  const auto facts = host.unit_scatter_facts(id);
  if (!facts || !unit_scatter_admitted(*facts, forced, no_kidding, control, frame)) return false;
  const auto cell = scatter_nearby_cell(host, id);
  if (!cell) return false;
  host.queue_cell_destination(id, *cell);
  return true;
}

void foot_idle_scatter(ScatterHost& host, std::uint32_t frame, std::uint64_t id) {
  // Passes once in 64 frames, at 63, 127, 191 and so on, on the same frame for all objects.
  if ((frame & 63) != 63) return;
  const auto facts = host.idle_scatter_facts(id);
  if (!facts || !facts->foot || facts->has_nav_com || facts->on_bridge) return;
  // The exact height wins when known; otherwise it comes from the level, so level 3 gives 312. The
  // unsigned product wraps instead of overflowing.
  const std::int32_t z = facts->exact_height
                             ? *facts->exact_height
                             : static_cast<std::int32_t>(static_cast<std::uint32_t>(facts->height_level) * 104u);
  if (facts->cell_slope != 0) return;
  if (!host.terrain_projection_differs({facts->x, facts->y, z})) return;
  if (facts->flying_height) return;
  host.queue_scatter({id, {}, true, false});
}

util::Result<void> receive_damage_scatter(ScatterHost& host, std::uint64_t id, bool did_not_retaliate,
                                          const rules::mission_data::MissionControl& control, bool player_scatter) {
  const auto facts = host.damage_scatter_facts(id);
  if (!facts || !facts->has_locomotor || facts->structure) return {};
  if (did_not_retaliate) {
    if (!mission_permits_scatter(facts->current_mission, control)) return {};
    if (facts->tethered) return {};
    switch (host.is_moving(id)) {
      case Moving::Yes:
        return {};
      // Reported as an error rather than ignored, because the facts have already said that a
      // locomotor exists.
      case Moving::NoLocomotor:
        return util::fail("damage Scatter requires an active locomotor Is_Moving");
      case Moving::No:
        break;
    }
  }
  if (facts->has_target || facts->has_nav_com) return {};
  // Only an object that did not retaliate, is no aircraft and has no human owner skips the ability
  // check. The others need player_scatter or the scatter ability, except that an aircraft that did
  // not retaliate stops at the next line.
  const bool straight_to_queue = did_not_retaliate && !facts->aircraft && !facts->owner_human;
  if (did_not_retaliate && facts->aircraft) return {};
  if (!straight_to_queue && !player_scatter) {
    const auto ability = host.scatter_ability(id);
    if (!ability) return util::fail("damage Scatter requires a Techno type");
    if (!*ability) return {};
  }
  host.queue_scatter({id, {}, true, false});
  return {};
}

}  // namespace sim::movement::scatter
