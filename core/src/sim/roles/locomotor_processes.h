#pragma once

// The locomotor processes not built yet: teleport and chrono warps,
// piggybacks, drop pods, flight and hunter-seekers, and the set-location of a
// foot object. Answered by the airborne, teleport, rocket and tunnel
// processes; until that owner lands, the composition root answers from
// sim::match::open_questions::OpenLocomotorProcesses.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <cstdint>
#include <expected>

#include "util/error.h"

#include "sim/roles/forward.h"

namespace sim::locomotion::teleport_chrono {
struct ChronoOccupantWalk;
}  // namespace sim::locomotion::teleport_chrono
namespace sim::locomotion::teleport_process {
class TeleportHost;
}  // namespace sim::locomotion::teleport_process
namespace sim::world::fly_process {
struct HunterSeekerHeight;
}  // namespace sim::world::fly_process

namespace sim::roles {

class LocomotorProcesses {
 public:
  virtual ~LocomotorProcesses() = default;

  // Clears the object's ion-blast lift, as TrackFreshHost states it.
  virtual void clear_ion_blast_lift(world::Simulation& world, std::uint64_t id) = 0;
  // Whether the object should stand on a bridge at the coordinate.
  virtual bool navigation_should_be_on_bridge(const world::Simulation& world, std::uint64_t id,
                                              const movement::ground_pose::WorldCoord& coordinate) const = 0;
  // Ends a running piggyback that may end; whether one ended.
  virtual bool try_end_piggyback(std::uint64_t id) = 0;
  // Lays a Drive locomotor over a teleporter.
  virtual void begin_drive_for_teleporter(std::uint64_t id) = 0;
  // The teleport move-to with the unit type's Harvester flag.
  virtual util::Result<bool> teleport_move_to(std::uint64_t unit, const components::DriveCoord& destination,
                                              bool harvester) = 0;
  // Locomotor power-off of a flying object; answers whether it handled the
  // object.
  virtual bool fly_power_off(world::Simulation& world, std::uint64_t id) = 0;
  // Whether the object carries a drop pod.
  virtual bool has_drop_pod(const world::Simulation& world, std::uint64_t id) const = 0;
  // The drop pod's landing or flight with its explosion damage and effects.
  virtual StepResult<> drop_pod_step(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                     std::uint64_t id) = 0;
  // Sets or clears the piggyback mark of the first Walk locomotor in the
  // object's chain (the active one, then the stashed ones in order).
  virtual void mark_piggyback_walk(world::Simulation& world, std::uint64_t id, bool on) = 0;
  // The warp latch; an object without a teleport state counts as latched.
  virtual bool warp_latched(const world::Simulation& world, std::uint64_t id) const = 0;
  // ground_pose::foot_set_location: moves the object to the point.
  virtual void foot_set_location(world::Simulation& world, std::uint64_t id, const components::DriveCoord& at) = 0;
  // fly_process: the hunter-seeker's process (whether it acted) and its height
  // answer; both may queue follow-ups.
  virtual bool hunter_seeker_process(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                     std::uint64_t id) = 0;
  virtual world::fly_process::HunterSeekerHeight hunter_seeker_height(world::Simulation& world,
                                                                      world::frame_inputs::FrameInputs& inputs,
                                                                      std::uint64_t id) = 0;
  // The point moved `distance` leptons in a direction drawn from the
  // world's scenario generator.
  virtual components::DriveCoord random_direction_coord(world::Simulation& world, std::int32_t x, std::int32_t y,
                                                        std::int32_t distance) = 0;
  // Queues the deferred flight-step tail of the object.
  virtual void queue_flight_step_tail(world::Simulation& world, std::uint64_t id) = 0;
  // Moves the rocket with its cell marks lifted and put back.
  virtual void set_location_marked(world::Simulation& world, std::uint64_t id,
                                   const movement::ground_pose::WorldCoord& at) = 0;
  // The neighbours' reaction to a touchdown.
  virtual void foot_neighbors_after_fly_landing(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::uint64_t id) = 0;
  // The chrono warp's and the teleport step's neighbours, as
  // chrono_warp::ChronoWarpServices states them: the mover's occupation bits
  // (marked or cleared), the forced drive track, the world's teleport host,
  // the landing's located marks, the chrono-walk follow-up and the sinking.
  virtual void chrono_mark_occupation(world::Simulation& world, std::uint64_t id, bool mark) = 0;
  virtual void chrono_force_track(world::Simulation& world, world::frame_inputs::FrameInputs& inputs, std::uint64_t id,
                                  const components::DriveCoord& point) = 0;
  virtual locomotion::teleport_process::TeleportHost& teleport_host(world::Simulation& world,
                                                                    world::frame_inputs::FrameInputs& inputs) = 0;
  virtual void chrono_set_location_marked(world::Simulation& world, std::uint64_t id, std::int32_t x,
                                          std::int32_t y) = 0;
  virtual void queue_chrono_walk(world::Simulation& world,
                                 const locomotion::teleport_chrono::ChronoOccupantWalk& walk) = 0;
  virtual void begin_chrono_sinking(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                    std::uint64_t id, bool announce) = 0;
  // Tube and underground travel (movement_wiring/tunnel).
  // The zone context's enabled mask includes `mask` (false without a zone
  // grid or context).
  virtual bool tunnel_zone_context_covers(const world::Simulation& world, std::uint32_t mask) const = 0;
  // foot_coordinate::foot_should_be_on_bridge of the object; false when it
  // cannot be answered.
  virtual bool foot_should_be_on_bridge(const world::Simulation& world, std::uint64_t id) const = 0;
};

}  // namespace sim::roles
