/*
 * Sets down the first cargo object of a carryall beneath it and then gives the carryall a new
 * destination. The placement is computed from the carrier before the departure, since that call
 * may change the world; afterwards both objects are reached again by id. The cargo then has its
 * carryall flag cleared and its sight refreshed, and the carryall signs off by radio. Under the
 * Onyx rules the cargo also gets arrival processing, a mission and the carryall's team, and a
 * refused drop destroys the carryall.
 */
#include "sim/world_movers/carryall_unload.h"

#include <algorithm>

#include "sim/entity_store/entity_store.h"
#include "sim/subsystem_records/passenger.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/jumpjet_flight.h"
#include "sim/world_movers/world_null_destination.h"
#include "util/log.h"

namespace sim::world::carryall_unload {
namespace {

using game_entity::GameEntity;
using locomotion::jumpjet_flight::HighBridgeDeck;

constexpr std::string_view kLogTarget = "sim::world::carryall_unload";
constexpr std::int32_t kDeckRise = movement::ground_pose::kDeckRiseLeptons;
constexpr std::int32_t kLevel = movement::ground_pose::kLevelLeptons;
constexpr std::int32_t kMissionGuard = 5;
constexpr std::uint32_t kMessageUnloaded = 25;
constexpr std::uint32_t kMessageOverAndOut = 3;

// Clamps before narrowing, so a position left of the map gives cell 0 and not a wrapped high
// number: -300 leptons gives -1, then 0.
std::uint16_t clamped_cell(std::int32_t leptons) {
  return static_cast<std::uint16_t>(std::clamp(leptons / 256, 0, 65535));
}

}  // namespace

std::int32_t drop_height(const Simulation& world, const pathfinding::core::PathGrid* bridges, std::int32_t x,
                         std::int32_t y) {
  const std::int32_t ground = jumpjet_flight::floor_height(world, bridges, x, y);
  const HighBridgeDeck deck = jumpjet_flight::high_bridge_deck(world, x, y);
  switch (deck.kind) {
    case HighBridgeDeck::Kind::None:
      return ground;
    case HighBridgeDeck::Kind::GroundPlus416:
      // The sum is done unsigned so that an extreme ground height wraps instead of overflowing a
      // signed integer.
      return static_cast<std::int32_t>(static_cast<std::uint32_t>(ground) + static_cast<std::uint32_t>(kDeckRise));
    case HighBridgeDeck::Kind::Height:
      // This deck height is already absolute and replaces the ground height instead of adding to
      // it.
      return deck.height;
  }
  return ground;
}

// Rounds a 16-bit facing to the nearest of 256 steps: 16384 gives (128 + 1) / 2 = 64. At the top,
// 65535 gives 256, which the cast wraps to 0, the same direction.
std::uint8_t drop_facing(std::uint16_t facing) { return static_cast<std::uint8_t>((facing / 128 + 1) / 2); }

util::Result<void> carryall_unload(Simulation& world, FrameInputs& inputs, std::uint64_t carryall,
                                   CarryallUnloadServices& services) {
  const GameEntity* carrier = world.substrate.store.get(carryall);
  // A carryall that no longer exists is not an error; there is nothing to unload.
  if (carrier == nullptr) return {};
  const bool onyx = inputs.rules.reads_onyx_way;
  const std::int32_t frame = world_reads::frame_of(world);

  const auto xy = movement::ground_pose::position_world_xy(carrier->position);
  DropPlacement placement;
  placement.cell_x = clamped_cell(xy.x);
  placement.cell_y = clamped_cell(xy.y);
  placement.sub_x = carrier->position.sub_x;
  placement.sub_y = carrier->position.sub_y;
  placement.height = drop_height(world, services.bridges(), xy.x, xy.y);
  placement.level = placement.height / kLevel;
  placement.high_bridge = jumpjet_flight::cell_high_bridge_at(
      world, CellXy{static_cast<std::int16_t>(placement.cell_x), static_cast<std::int16_t>(placement.cell_y)});
  // Outside the Onyx rules, or without a barrel facing, the placement keeps its default facing.
  if (onyx && carrier->barrel_facing) placement.facing = drop_facing(carrier->barrel_facing->reached(frame));

  auto departed = services.depart_cargo_head(world, inputs, carryall, kCarryallDeparture, placement);
  if (!departed) return std::unexpected(std::move(departed.error()));
  // The result has two layers: an error was returned above, while an empty value means that no
  // cargo was set down.
  if (!*departed) {
    if (!onyx) return {};
    if (auto destroyed = services.destroy_refused_carryall(world, inputs, carryall); !destroyed) return destroyed;
    return world_reads::apply_follow_ups(world, inputs);
  }
  const std::uint64_t cargo = **departed;

  if (GameEntity* object = world.substrate.store.get_mut(cargo)) object->seldom->on_carryall = false;
  services.refresh_object_sight(world, cargo);
  if (onyx) {
    // A failed arrival is only logged. The cargo is already out, so the remaining steps still have
    // to run.
    if (auto arrival = services.per_cell_process(world, inputs, cargo); !arrival) {
      util::log::warn(kLogTarget, "Carryall cargo {} arrival: {}", cargo, arrival.error().message());
    }
    // Looked up again because arrival processing may have changed or removed the cargo. Cargo that
    // is offline must not keep a powered locomotor.
    if (GameEntity* object = world.substrate.store.get_mut(cargo);
        object && object->deactivated.is_offline() && object->locomotor && object->locomotor->powered) {
      object->locomotor->powered = false;
    }
  }
  services.refresh_object_sight_border_on(world, cargo);
  const CellXy nearby = services.techno_nearby_location(world, carryall);

  // The sign-off is sent only while the cargo is still the carryall's first contact, so another
  // contact does not receive it.
  if (const GameEntity* object = world.substrate.store.get(carryall);
      object && world_null_destination::first_contact(*object) == cargo) {
    services.transmit_to_contact(world, inputs, carryall, kMessageUnloaded);
    services.transmit_to_contact(world, inputs, carryall, kMessageOverAndOut);
  }

  if (onyx) {
    services.mark_changed(world, cargo);
    if (GameEntity* object = world.substrate.store.get_mut(cargo)) object->passenger_role.write() = {};
    services.mission_queue_exact(world, inputs, cargo, kMissionGuard, frame);
    // The cargo joins the team the carryall belongs to, if any. Follow-ups are applied before the
    // destination is assigned, and an error there leaves the carryall's destination untouched.
    if (const auto team = services.team_of(world, carryall)) {
      services.team_add_member(world, inputs, *team, cargo);
      if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) return applied;
    }
  }

  std::optional<NavTargetRef> destination;
  // A nearby location of (0, 0) means none was found, and the carryall is then assigned an empty
  // destination.
  if (nearby != CellXy{}) {
    destination = NavTargetRef::cell(static_cast<std::uint16_t>(nearby.x), static_cast<std::uint16_t>(nearby.y));
  }
  return services.assign_aircraft_destination(world, inputs, carryall, destination);
}

}  // namespace sim::world::carryall_unload
