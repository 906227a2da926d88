/*
 * Moves a burrowed unit one step towards its underground destination and settles what happens when
 * it gets there. tunnel_digging measures the remaining distance and either advances by the fixed
 * pace or, inside the arrival window, tests the target cell. The unit then surfaces, starts a new
 * leg to a nearby passable cell, or deals itself fatal damage when no such cell is found.
 * tunnel_location and tunnel_world supply the position and the bundle of world data that tunnel
 * code works on.
 */
#include "sim/world_movers/underground_travel.h"

#include <array>
#include <string>
#include <utility>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/movement/tunnel_process.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_trig.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::world::underground_travel {

namespace {

using locomotion::tunnel_movement::TunnelState;
using rules::locomotor_type::LocomotorKind;

// Leptons in one height level, used where a unit has no exact height.
constexpr std::int32_t kLevelLeptons = 104;

frame_error::FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return frame_error::FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// The cell of a lepton coordinate (arithmetic shift, so negative leptons
// fall in the cells left of 0).
std::int16_t cell_of(std::int32_t leptons) { return static_cast<std::int16_t>(leptons >> 8); }

// Whether the unit's active locomotor is the tunnel's.
bool tunnel_active(const Simulation& world, std::uint64_t id) {
  // The locomotor's active kind is tested rather than its mere presence, so a unit currently
  // moving by other means is not put into a tunnel state.
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->locomotor && e->locomotor->active_kind() == LocomotorKind::Tunnel;
}

// The unit comes up at its destination.
void surface(Simulation& world, FrameInputs& inputs, std::uint64_t id, UndergroundTravelServices& services) {
  // Nearer the surface than the threshold means effects: a height of -49 plays them, -50 does not.
  if (services.tunnel_height(world, id) >= kDigEffectsFrom) services.tunnel_dig_effects(world, inputs, id);
  if (tunnel_active(world, id))
    movement::tunnel_process::tunnel_set_state(world.substrate.store, id, TunnelState::PreDigOut);
  // Fetched only now, because the dig effects receive the mutable world. A unit that is gone or in
  // limbo gets no marks and is not placed.
  game_entity::GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || e->in_limbo()) return;
  // Set before the two calls below, since foot_place_down expects a unit that is already marked.
  e->lifecycle.cell_marked = true;
  services.techno_mark_after_object(world, id);
  services.foot_place_down(world, id);
}

}  // namespace

std::optional<DriveCoord> tunnel_location(const Simulation& world, std::uint64_t id) {
  const game_entity::GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || !e->locomotor) return std::nullopt;
  const auto xy = movement::ground_pose::position_world_xy(e->position);
  // The stored level is read as signed: 255 means level -1 and gives -104 leptons, not 26520.
  const std::int32_t z = e->position.exact_z_leptons
                             ? *e->position.exact_z_leptons
                             : std::int32_t{static_cast<std::int8_t>(e->position.z)} * kLevelLeptons;
  return DriveCoord{xy.x, xy.y, z};
}

movement::tunnel_process::TunnelWorld tunnel_world(Simulation& world, const FrameInputs& inputs,
                                                   movement::tunnel_process::TunnelHost& host) {
  // dig_sound becomes a view into the rules' own string, so the rules must outlive the returned
  // value.
  const auto& general = inputs.rules.general;
  return {.store = world.substrate.store,
          .host = host,
          .frame = world_reads::frame_of(world),
          .tunnel_speed = general.tunnel_speed,
          .condition_yellow = general.condition_yellow.bits(),
          .onyx_form = inputs.rules.reads_onyx_way,
          .dig_sound = general.dig_sound ? std::string_view(*general.dig_sound) : std::string_view(),
          .dig_anim = {}};
}

StepResult<> tunnel_digging(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                            UndergroundTravelServices& services) {
  // A missing unit or locomotor is no error: the step ends with nothing changed.
  const auto at = tunnel_location(world, id);
  if (!at) return {};
  const auto* runtime = movement::tunnel_process::tunnel_runtime(world.substrate.store, id);
  const DriveCoord destination = runtime != nullptr ? runtime->destination : DriveCoord{};
  // Differences wrap as the retail 32-bit subtraction does.
  const auto dx =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(destination.x) - static_cast<std::uint32_t>(at->x));
  const auto dy =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(destination.y) - static_cast<std::uint32_t>(at->y));
  const std::int32_t distance = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 2>{dx, dy});

  // The window of 20 is one more than the pace of 19, so a step does not jump past the
  // destination: from distance 20 about 1 remains, and the next call arrives.
  if (distance >= kArrivalWindow) {
    const auto facing = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(dx, dy));
    const auto step = util::native_trig::facing_step_world_xy({at->x, at->y}, facing, kPace);
    // Height is carried over unchanged; only x and y advance while travelling.
    services.foot_set_location_marked(world, id, DriveCoord{step[0], step[1], at->z});
    return {};
  }

  // The entry test and the final placement share this point: the destination's x and y at the
  // fixed underground height.
  const DriveCoord below{destination.x, destination.y, kUndergroundZ};
  // The retail step counts a failed entry test as allowed; here its error
  // travels up and the unit stays where it is.
  const auto verdict = services.mover_can_enter(world, id, below);
  if (!verdict) return std::unexpected(error_at(world, verdict.error().message(), id));
  // Leptons become cells by a shift of 8, so x 2600 falls in cell 10.
  const Cell target{cell_of(destination.x), cell_of(destination.y)};
  const bool in_playfield = services.cell_in_playfield(world, target);

  // Only a blocked cell inside the playfield sends the unit elsewhere; a free cell, or one outside
  // the playfield, goes to surface.
  if (*verdict != 0 && in_playfield) {
    // The search is centred on where the unit is now, not on the destination. Its own zone is
    // tried first, and the wider search runs only when that finds nothing.
    auto found = services.nearby_passable_cell(world, id, *at, true);
    if (!found) found = services.nearby_passable_cell(world, id, *at, false);
    if (!found) {
      if (auto destroyed = services.receive_own_health_c4(world, inputs, id); !destroyed) return destroyed;
      // The damage may queue follow-ups, which are applied before the step ends. This path returns
      // here, so the unit is not relocated afterwards.
      if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) {
        return std::unexpected(std::move(applied).error());
      }
      return {};
    }
    // The new leg aims at the found cell's centre: cell 5 gives 5 * 256 + 128 = 1408.
    services.tunnel_move_to(world, inputs, id,
                            DriveCoord{std::int32_t{found->x} * 256 + 128, std::int32_t{found->y} * 256 + 128, 0});
  } else {
    surface(world, inputs, id, services);
  }
  // Both ways the unit is set at the arrival point it reached.
  services.foot_set_location_marked(world, id, below);
  return {};
}

}  // namespace sim::world::underground_travel
