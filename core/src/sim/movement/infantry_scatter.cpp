/*
 * Decides whether an infantryman may scatter, picks the cell it scatters to, clears its
 * destination and tells whether it can take a new one. The admission gathers facts from the host
 * into a gates struct and leaves the verdict to a function that touches no world state. Nothing is
 * kept here between calls. The admission reports missing facts as errors, while the destination
 * input check folds them into a plain false.
 */
#include "sim/movement/infantry_scatter.h"

#include "rules/infantry_sequence.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/rng/sim_rng.h"

namespace sim::movement::infantry_scatter {

using rules::locomotor_type::LocomotorKind;

bool receiver_locomotor(const locomotor::LocomotorState& active) {
  switch (active.kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Hover:
    case LocomotorKind::Walk:
    case LocomotorKind::Teleport:
    case LocomotorKind::Ship:
    case LocomotorKind::Mech:
      return true;
    case LocomotorKind::Jumpjet:
      // The kind alone is not enough: a Jumpjet whose payload does not hold the Jumpjet runtime
      // takes no destinations.
      return active.runtime_payload.get_if<locomotion::runtime_payload::JumpjetRuntime>() != nullptr;
    case LocomotorKind::Fly:
    case LocomotorKind::Rocket:
    case LocomotorKind::Tunnel:
      return false;
  }
  return false;
}

bool infantry_setter_receiver(bool infantry, bool type_resolves, const locomotor::LocomotorState* active) {
  return infantry && type_resolves && active != nullptr && receiver_locomotor(*active);
}

GateAnswer infantry_scatter_gates_admit(const InfantryScatterGates& gates, bool forced, bool no_kidding) {
  // A forced request on an infantryman standing still skips the mission, target and Fraidycat
  // gates and hangs on the Doing alone; one on a moving infantryman is weighed like an unforced
  // request. Forced, standing, with a target and an allowed Doing gives Yes.
  const bool standing_forced = forced && !gates.moving;
  if (!standing_forced) {
    if (!gates.mission_permits_scatter) return GateAnswer::No;
    if (!gates.fraidycat && gates.has_target) return GateAnswer::No;
  }
  const std::optional<bool> allowed = rules::infantry_sequence::scatter_allowed_by_doing(gates.doing);
  if (!allowed) return GateAnswer::InvalidDoing;
  if (standing_forced || !*allowed) return *allowed ? GateAnswer::Yes : GateAnswer::No;
  // The retail gate lets only a Fraidycat type through on these switches.
  if (no_kidding || gates.player_scatter || gates.scatter_ability) {
    return gates.fraidycat ? GateAnswer::Yes : GateAnswer::No;
  }
  if (!gates.fraidycat) return GateAnswer::No;
  // With none of the switches set, a Fraidycat whose owner is not human passes, and a human's
  // passes only as a team member.
  if (!gates.owner_human) return GateAnswer::Yes;
  return gates.team_member ? GateAnswer::Yes : GateAnswer::No;
}

util::Result<bool> infantry_scatter_admitted(InfantryScatterHost& host, std::uint64_t id, bool forced, bool no_kidding,
                                             const rules::mission_data::MissionControl& control, bool player_scatter) {
  if (!host.exists(id)) return util::fail("Scatter lost its infantryman");
  if (host.onyx_deactivated(id)) return false;
  const std::optional<std::int32_t> doing = host.doing(id);
  if (!doing) return util::fail("Scatter requires an Infantry Doing");
  // With forced and no_kidding both set, the undeploy request goes out before the gates are
  // weighed, so a call that ends in false or an error may already have changed the Doing.
  // Otherwise a human owner's deployed infantryman is refused here, and another owner's goes on to
  // the gates still deployed.
  if (deployed_doing(*doing)) {
    if (forced && no_kidding) {
      auto undeployed = host.do_action(id, kDoingUndeploy, false, false);
      if (!undeployed) return std::unexpected(std::move(undeployed.error()));
    } else if (host.owner_human(id)) {
      return false;
    }
  }
  if (!host.type_resolves(id)) return util::fail("Scatter requires an Infantry type");
  bool moving = false;
  // The gates use motion only together with forced, so an unforced request needs no locomotor.
  if (forced) {
    const Moving answer = host.is_moving(id);
    if (answer == Moving::NoLocomotor) return util::fail("Scatter requires an active locomotor Is_Moving");
    moving = answer == Moving::Yes;
  }
  // Read a second time because the undeploy request may have changed it; the gates must weigh the
  // Doing in force now.
  const std::optional<std::int32_t> current = host.doing(id);
  if (!current) return util::fail("Scatter requires an Infantry Doing");
  const std::optional<InfantryGateFacts> facts = host.gate_facts(id);
  if (!facts) return util::fail("Scatter requires an Infantry type");
  // Filled by position: the order must follow the struct's fields, since two swapped flags would
  // still compile.
  const InfantryScatterGates gates{*current,
                                   moving,
                                   scatter::mission_permits_scatter(facts->current_mission, control),
                                   facts->fraidycat,
                                   facts->has_target,
                                   player_scatter,
                                   facts->scatter_ability,
                                   host.owner_human(id),
                                   facts->team_member};
  switch (infantry_scatter_gates_admit(gates, forced, no_kidding)) {
    case GateAnswer::Yes:
      return true;
    case GateAnswer::No:
      return false;
    case GateAnswer::InvalidDoing:
      break;
  }
  return util::fail("Scatter has an invalid Doing");
}

util::Result<std::optional<CellXy>> select_infantry_scatter_away_from(InfantryScatterHost& host, std::uint64_t id,
                                                                      const ScatterSource& source,
                                                                      rng::SimRng& generator) {
  if (!host.exists(id)) return std::optional<CellXy>{};
  const ScatterSource at = host.coordinate(id);
  const auto d = static_cast<std::uint32_t>(scatter::direction_from(source, at));
  const std::uint32_t r = generator.next_range_u32_inclusive(0, 4);
  // Adding 6 is subtracting 2 modulo 8. With D = 1, R = 0 gives 7 and R = 4 gives 3, so the start
  // lies within two steps either side of D.
  return scatter_cell::foot_scatter_neighbor(host, id, static_cast<std::int32_t>((d + r + 6) & 7));  // D + R - 2
}

NullDestinationAnswer set_infantry_null_destination(InfantryScatterHost& host, std::uint64_t id) {
  if (!host.exists(id)) return {};
  if (host.owner_human(id)) {
    const std::optional<std::int32_t> doing = host.doing(id);
    if (doing && deployed_doing(*doing)) return {};
  }
  host.clear_destination_path_head(id);
  // The first field is true even when the foot answer is false; the empty answers above mean that
  // nothing was touched.
  return {true, host.foot_null_destination(id)};
}

namespace {

// Leptons to cells, 256 to a side: 700 gives 2. The division truncates toward zero, so -1 falls in
// cell 0.
CellXy cell_at(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int16_t>(x / 256), static_cast<std::int16_t>(y / 256)};
}

}  // namespace

bool jumpjet_destination_in_own_cell(const std::optional<ScatterSource>& target, const OwnCellObject& object) {
  if (!target) return false;
  std::int32_t x = object.coordinate.x;
  std::int32_t y = object.coordinate.y;
  // Half a cell is added for each foundation cell beyond the first: width 3 at x = 1152 (cell 4)
  // gives 1408, which is cell 5, the middle one. The unsigned sums wrap where signed overflow
  // would be undefined.
  if (object.structure) {
    x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                  128u * static_cast<std::uint32_t>(object.foundation_width - 1));
    y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) +
                                  128u * static_cast<std::uint32_t>(object.foundation_height - 1));
  }
  return cell_at(x, y) == cell_at(target->x, target->y);
}

namespace {

// An overlay that refuses a teleport: with a registry, one whose flags are 0;
// without one, any overlay.
bool overlay_refuses(const DestinationHost& host, CellXy cell) {
  const std::optional<std::int32_t> overlay = host.cell_overlay(cell);
  if (!overlay) return false;
  return !host.has_overlay_registry() || host.overlay_flags(*overlay) == 0;
}

}  // namespace

bool infantry_destination_inputs_available(const DestinationHost& host, std::uint64_t id,
                                           const std::optional<NavTargetRef>& destination) {
  const std::optional<DestinationFacts> facts = host.destination_facts(id);
  if (!facts || !facts->receiver || !facts->infantry_runtime || !facts->doing) return false;
  // Answers before the destination, locomotor or motion is looked at, so even a target that cannot
  // be resolved gives true here.
  if (facts->owner_human && deployed_doing(*facts->doing)) return true;
  if (destination && !host.nav_target_coordinate(*destination)) return false;
  if (facts->teleport_locomotor) {
    if (!host.has_map_cells()) return false;
    // Without a destination only the test of the cell at (0, 0) is made.
    if (destination) {
      const auto coordinate = host.nav_target_coordinate(*destination);
      if (!coordinate) return false;
      if (overlay_refuses(host, scatter_cell::cell_of(*coordinate))) return false;
    }
    // The retail check reads the overlay of the cell at (0, 0) a second
    // time, whatever the destination.
    if (overlay_refuses(host, CellXy{0, 0})) return false;
  }
  // A standing infantryman needs nothing more; a moving one also needs the map cells, without
  // which infantry_destination_current_cell_clear fails.
  switch (host.is_moving(id)) {
    case Moving::No:
      return true;
    case Moving::Yes:
      return host.has_map_cells();
    case Moving::NoLocomotor:
      return false;
  }
  return false;
}

util::Result<bool> infantry_destination_current_cell_clear(const DestinationHost& host, std::uint64_t id,
                                                           std::uint8_t class_byte) {
  const std::optional<ScatterSource> coordinate = host.coordinate(id);
  if (!coordinate) return util::fail("scatter lost current cell owner");
  if (!host.has_map_cells()) return util::fail("scatter setter requires map cells");
  const std::optional<std::int32_t> answer = host.cell_passability(id, scatter_cell::cell_of(*coordinate), class_byte);
  if (!answer) return util::fail("scatter lost current cell owner");
  // A lost infantryman or missing map cells came back as errors above, so false means only that
  // the cell gave another answer.
  return *answer == 0 || *answer == 1;
}

}  // namespace sim::movement::infantry_scatter
