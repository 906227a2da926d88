#pragma once

// Sight, shroud, discovery, sensors and cloaking: what houses see and
// discover, the objects' sight refreshed, sensors and threat, and cloaks
// lifted. Answered by sight, shroud and cloaking; until that owner lands, the
// composition root answers from
// sim::match::open_questions::OpenSightAndDiscovery.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::world::track_arming {
struct TrackCell;
}  // namespace sim::world::track_arming
namespace sim::world::sim_frame_upkeep {
class FogHost;
}

namespace sim::roles {

class SightAndDiscovery {
 public:
  virtual ~SightAndDiscovery() = default;

  // cell_contact::uncloak_contacts_at_cell: uncloaks the objects of the cell
  // the actor touches; its error text is passed on.
  virtual util::Result<void> uncloak_contacts_at_cell(world::Simulation& world,
                                                      world::frame_inputs::FrameInputs& inputs, std::uint64_t actor,
                                                      world::track_arming::TrackCell cell) = 0;
  // The players' discovery of the object at the cell.
  virtual void discover_at_cell(std::uint64_t object, std::uint16_t x, std::uint16_t y) = 0;
  // cell_contact::uncloak_contacts_at_cell for the mover at the cell.
  virtual StepResult<> uncloak_contacts_at_cell(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id, std::int32_t cell_x, std::int32_t cell_y) = 0;
  // Refreshes the object's sensor (queues follow-ups) and its spatial threat.
  virtual void refresh_sensor(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void update_spatial_threat(world::Simulation& world, std::uint64_t id) = 0;
  // Uncloaks a cloaked object next to a sensor; queues follow-ups.
  virtual void uncloak_next_to_sensor(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  // Whether the coordinate is shrouded for the house, or the query's error.
  virtual std::expected<bool, util::Error> coordinate_is_shrouded(
      const world::Simulation& world, intern::InternedId house,
      const movement::ground_pose::WorldCoord& coordinate) const = 0;
  // Releases a temporal hold when the object is being warped; queues
  // follow-ups.
  virtual void temporal_release_if_warping(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                           std::uint64_t id) = 0;
  // Re-evaluates stock cloaking next to sensors; queues follow-ups.
  virtual void reevaluate_stock_cloak(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  // Refreshes the object's sight, with or without its border; queues follow-
  // ups.
  virtual StepResult<> refresh_object_sight(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
  virtual StepResult<> refresh_object_sight_border_on(world::Simulation& world,
                                                      world::frame_inputs::FrameInputs& inputs, std::uint64_t id) = 0;
  // Refreshes the object's sight; queues follow-ups.
  virtual void refresh_aircraft_sight(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                      std::uint64_t id) = 0;
  // Vision: the campaign-discovery bit, the discovery mode, whether the player
  // sees the cell.
  virtual bool uses_campaign_discovery() const = 0;
  virtual std::int32_t discovery_mode(const world::Simulation& world) const = 0;
  virtual bool player_sees_cell(const world::Simulation& world, std::int32_t x, std::int32_t y) const = 0;
  // The airborne sensor refreshed at the owner's new cell; queues follow-ups.
  virtual void refresh_airborne_sensor(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                       std::uint64_t owner) = 0;
  // Discovery: the houses that may discover the owner, whether one has,
  // whether the coordinate is shrouded for the house (or the query's
  // error), the discovery and the event it reports, and the discovery
  // event's follow-up (kind 75).
  virtual std::vector<intern::InternedId> discovery_houses(const world::Simulation& world) const = 0;
  virtual bool discovered_by(const world::Simulation& world, std::uint64_t owner, intern::InternedId house) const = 0;
  virtual util::Result<bool> coordinate_shrouded(const world::Simulation& world, intern::InternedId house,
                                                 const components::DriveCoord& at) const = 0;
  virtual std::optional<std::int32_t> discover_techno(world::Simulation& world, std::uint64_t owner,
                                                      intern::InternedId house) = 0;
  virtual void queue_discovery_event(world::Simulation& world, std::uint64_t owner, std::int32_t event) = 0;
  // reveal_uncached_object_sight of the object.
  virtual void reveal_uncached_object_sight(world::Simulation& world, std::uint64_t id) = 0;
  // discovery::update_techno_discovery_from_shroud of the object.
  virtual void update_discovery_from_shroud(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                            std::uint64_t id) = 0;
};

}  // namespace sim::roles

// What the object turn, the movement batch, the owner change (sensors and
// sight) and the frame's shroud, ore, radiation and vision steps ask of vision, shroud, fog, radiation and ore
// growth. Calls run on the simulation thread with exclusive access to the
// world, except the const questions, which may also be asked on worker
// threads while movement plans are computed: an implementation of those
// only reads, and answers as the serial road would find it when the mover
// takes its step.
namespace sim::roles {

class Vision {
 public:
  virtual ~Vision() = default;

  // The high flyer's sight, refreshed in the AI stage.
  virtual void refresh_high_flying_sight(Simulation& world, std::uint64_t id) = 0;
  // The radiation a foot object standing in it takes.
  virtual world::object_turn::CommitFlags apply_foot_radiation(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // The object entering the cell changes no house's discovery.
  virtual bool discovery_is_noop(const Simulation& world, std::uint64_t id, std::uint16_t x, std::uint16_t y) const = 0;

  // The shroud, ore-growth and radiation steps, and the host of the vision
  // step for this frame.
  virtual StepResult<> shroud(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> ore_growth(Simulation& world, FrameInputs& inputs) = 0;
  virtual StepResult<> radiation(Simulation& world, FrameInputs& inputs) = 0;
  virtual world::sim_frame_upkeep::FogHost& fog_host(Simulation& world, FrameInputs& inputs) = 0;

  // The owner change: the questions of the house-change routine. Calls
  // that take a house take its interned name.
  // Removes the unit sensors from the cells and the centre entry.
  virtual void remove_unit_sensors(Simulation& world, std::uint64_t id) = 0;
  // Adds the sensors again and stores the centre, or removes the centre
  // entry when the object has no sensors.
  virtual void refresh_unit_sensors(Simulation& world, std::uint64_t id) = 0;
  virtual void release_object_sight(Simulation& world, std::uint64_t id) = 0;
  virtual void update_object_sight(Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

// What finishing a new match's world asks of the fog of war. Calls run on
// the loading thread with exclusive access to the world.
namespace rules::ruleset {
class RuleSet;
}  // namespace rules::ruleset

namespace sim::roles {

class FogOfWar {
 public:
  virtual ~FogOfWar() = default;

  // The fog of war laid over the populated world; what it collects for
  // the frame client is dropped.
  virtual void initialize_fog_of_war(Simulation& world, const rules::ruleset::RuleSet& rules) = 0;
};

}  // namespace sim::roles
