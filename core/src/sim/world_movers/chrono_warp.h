#pragma once

// The world's side of the teleport locomotor's chrono warp: the warp order,
// the frame-by-frame machine (charge, warp out, landing, arrival, cool-down),
// the teleport delay timer, the check after a warp that sinks or kills an
// object landed where it cannot be, the warp sounds, and the accessors of an
// object's chrono state. The entity store, the terrain grid, the raw marks
// and the frame's sound events are the world's own; the subsystems the world
// does not hold yet are reached through ChronoWarpServices. Every operation
// looks its object up again after a call that may change the world; an
// absent object makes it do nothing (false where a flag is answered).

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/components/components.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/teleport_chrono.h"
#include "sim/locomotion/teleport_movement.h"
#include "sim/locomotion/teleport_process.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/track_marks.h"
#include "util/error.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}
namespace sim::world::substrate {
struct ObjectSubstrate;
}

namespace sim::world::chrono_warp {

using components::DriveCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using locomotion::teleport_chrono::CellItem;
using locomotion::teleport_chrono::ChronoOccupantWalk;
using locomotion::teleport_movement::ChronoWarp;
using locomotion::teleport_movement::TeleportState;

// Frames of the charge before the warp out.
inline constexpr std::int32_t kChargeFrames = 60;
// The answer of an entry check that refuses the cell.
inline constexpr std::int32_t kNoEntry = 7;
// Land types read by the post-warp validation.
inline constexpr std::uint32_t kLandRoad = 1;
inline constexpr std::uint32_t kLandWater = 2;
inline constexpr std::string_view kLogTarget = "tilmark_core::sim::world::chrono_warp";

// What the chrono warp reaches outside the world record, beyond the raw
// marks' services (whose crush host answers invulnerability). Calls run on
// the simulation thread with exclusive access to the world and name an
// object the caller has just found stored; each may change the world before
// the caller reads it again. Errors come back as the neighbour's own text.
class ChronoWarpServices : public virtual track_marks::TrackMarksServices {
 public:
  // The map's bridge grid, null without one.
  virtual const pathfinding::core::PathGrid* bridges() const = 0;
  // locomotor_owner::locomotor_mark_all_occupation_bits: marks (`mark`) or
  // clears all occupation bits of the mover.
  virtual void mark_all_occupation_bits(Simulation& world, std::uint64_t id, bool mark) = 0;
  // foot_mark::foot_mark_remove_with: removes the object's occupation marks.
  virtual void foot_mark_remove(Simulation& world, std::uint64_t id) = 0;
  // Simulation::assign_destination_represented with the cell as the
  // destination; queues follow-ups.
  virtual util::Result<void> assign_destination_cell(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                     std::int16_t cell_x, std::int16_t cell_y) = 0;
  // walk_head::foot_force_immediate_destination at the point.
  virtual util::Result<void> foot_force_immediate_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                              const DriveCoord& point) = 0;
  // track_host::force_track toward the point with the world's track host.
  virtual void force_track(Simulation& world, FrameInputs& inputs, std::uint64_t id, const DriveCoord& point) = 0;
  // track_path::assign_null_destination with the world's null-destination
  // host; queues follow-ups.
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The world's teleport host, for teleport_process::teleport_warp_out.
  virtual locomotion::teleport_process::TeleportHost& teleport_host(Simulation& world, FrameInputs& inputs) = 0;
  // Simulation::per_cell_process with `arrived` true: the arrival's flag.
  virtual StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The landing's neighbours, as teleport_chrono::ChronoHost states them.
  virtual void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y) = 0;
  virtual void techno_mark_after_object(Simulation& world, std::uint64_t id) = 0;
  virtual void foot_place_down(Simulation& world, std::uint64_t id) = 0;
  // The type's Chronoshift.Crushable; none when the type does not resolve.
  virtual std::optional<bool> chronoshift_crushable(const Simulation& world, std::uint64_t id) const = 0;
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(
      const Simulation& world, std::int32_t x, std::int32_t y, std::uint32_t zone,
      locomotion::teleport_process::TypeMovement movement, bool bridge) const = 0;
  // The world's call follow-up list: its length, a damage follow-up (kind
  // 9: the victim, the damage, the warhead, no attacker, final) and a
  // chrono-walk follow-up (kind 30).
  virtual std::size_t follow_up_count(const Simulation& world) const = 0;
  virtual void queue_damage(Simulation& world, std::uint64_t victim, std::int32_t damage,
                            intern::InternedId warhead) = 0;
  virtual void queue_chrono_walk(Simulation& world, const ChronoOccupantWalk& walk) = 0;

  // The end of the timer: pointer_expiry::shorten_passive_scan_timer,
  // target_scan::passive_target_acquire (whether it found a target) and
  // mission_handlers::enter_idle_mode.
  virtual void shorten_passive_scan_timer(Simulation& world, std::uint64_t id) = 0;
  virtual bool passive_target_acquire(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // The post-warp validation: powered_unit::has_powered_center of the
  // house, and object_entry::mover_can_enter (the entry answer, kNoEntry
  // refusing) for the cell.
  virtual bool has_powered_center(const Simulation& world, intern::InternedId house) const = 0;
  virtual util::Result<std::int32_t> mover_can_enter(Simulation& world, std::uint64_t id, std::int32_t cell_x,
                                                     std::int32_t cell_y) = 0;

  // The sinking: sinking::begin_living_ship_sinking (announce clear),
  // Simulation::free_slaves_retaining_storage with the credit's holder and
  // house, and Simulation::record_manipulated_kill of the victim through
  // the holder's drop credit.
  virtual void begin_living_ship_sinking(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool announce) = 0;
  virtual util::Result<void> free_slaves_retaining_storage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                           std::optional<std::uint64_t> manipulated_by,
                                                           std::optional<intern::InternedId> warped_by_house) = 0;
  virtual void record_manipulated_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                       std::uint64_t holder) = 0;
};

// The world's ChronoHost, built for one call; owns nothing. Raw marks,
// heights, the cell's object list, invulnerability, the type's strength and
// movement and the warp record are answered over the world; the rest
// forwards to the services. The cell's object list is its ground layer.
class WorldChronoHost final : public locomotion::teleport_chrono::ChronoHost {
 public:
  WorldChronoHost(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services)
      : world_(world), inputs_(inputs), services_(services) {}

  void object_raw_receiver_at(std::uint64_t id, const DriveCoord& point, bool set) override;
  void foot_set_location_marked(std::uint64_t id, std::int32_t x, std::int32_t y) override {
    services_.foot_set_location_marked(world_, id, x, y);
  }
  void set_object_height(std::uint64_t id, std::int32_t offset) override;
  void techno_mark_after_object(std::uint64_t id) override { services_.techno_mark_after_object(world_, id); }
  void foot_place_down(std::uint64_t id) override { services_.foot_place_down(world_, id); }
  CellItem first_cell_object(std::int32_t x, std::int32_t y) override;
  CellItem next_cell_object(std::int32_t x, std::int32_t y, CellItem item) override;
  bool invulnerable(std::uint64_t id) override;
  std::optional<bool> chronoshift_crushable(std::uint64_t id) override {
    return services_.chronoshift_crushable(world_, id);
  }
  std::optional<std::int32_t> type_strength(std::uint64_t id) override;
  std::optional<locomotion::teleport_process::TypeMovement> type_movement(std::uint64_t id) override;
  std::optional<std::pair<std::int32_t, std::int32_t>> nearby_passable_cell(
      std::int32_t x, std::int32_t y, std::uint32_t zone, locomotion::teleport_process::TypeMovement movement,
      bool bridge) override {
    return services_.nearby_passable_cell(world_, x, y, zone, movement, bridge);
  }
  // The cell's centre at the ground height there (0 without a map).
  DriveCoord cell_ground_coord(std::int32_t x, std::int32_t y) override;
  void shift_chrono_warp_destination(std::uint64_t id, const DriveCoord& delta) override;
  std::size_t follow_up_count() const override { return services_.follow_up_count(world_); }
  void append_damage(std::uint64_t victim, std::int32_t damage, std::string_view warhead) override;
  void append_chrono_walk(const ChronoOccupantWalk& walk) override { services_.queue_chrono_walk(world_, walk); }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  ChronoWarpServices& services_;
};

// The first teleport runtime's chrono warp (the active locomotor first,
// then the piggyback chain), and its armed warp found the same way.
const ChronoWarp* chrono_warp(const game_entity::GameEntity& object);
ChronoWarp* chrono_warp_mut(game_entity::GameEntity& object);
const TeleportState* teleport_state(const game_entity::GameEntity& object);
// The chrono warp's latch; false without one.
bool chrono_warp_latch(const game_entity::GameEntity& object);
ChronoWarp* chrono_warp_mut(substrate::ObjectSubstrate& substrate, std::uint64_t id);

// Orders the object to warp to the point: true when the warp started, false
// when it was refused (flying high, invulnerable, latched, being warped out,
// a running teleport delay, arriving). Errors: a missing object, no
// locomotor, no terrain grid, a failed teleport construction, and the
// errors of the destination steps.
util::Result<bool> foot_chrono_warp_to(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                       std::uint64_t id, const DriveCoord& destination);

// One frame of the machine: the per-cell arrival's flag on arrival, false
// otherwise; the arrival's frame error and an entry error of the post-warp
// validation travel up.
StepResult<bool> process_chrono_warp(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                     std::uint64_t id);

// Ends an expired chrono warp timer or teleport delay and lets the object
// look for a target or go idle.
void teleport_timer_check(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services, std::uint64_t id);

// teleport_process::teleport_warp_out at the object's place with the host,
// the rules' WarpOut animation and the world's frame.
void warp_out(Simulation& world, const FrameInputs& inputs, locomotion::teleport_process::TeleportHost& host,
              std::uint64_t id);

// The type's ChronoInSound or ChronoOutSound, else the rules' one, at the
// object's place and world height.
void teleport_warp_sound(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool inward);

// Sinks or kills an object landed where it cannot be (only with a terrain
// grid). An entry error is returned with the object and the cell as its
// context, unless the naval case makes the answer moot.
util::Result<void> chrono_post_warp_validation(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                                               std::uint64_t id, std::int32_t cell_x, std::int32_t cell_y);

// Sinks the object without an announcement and frees the slaves it
// controls, keeping their storage.
void chrono_warp_sink(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services, std::uint64_t id);

// Resumes a suspended landing walk (the chrono-walk follow-up).
void chrono_walk_resume(Simulation& world, FrameInputs& inputs, ChronoWarpServices& services,
                        const ChronoOccupantWalk& walk);

// Clears the raw mark of a Teleport object that is not in limbo at its
// place and height.
void release_teleport_occupation_before_foot_limbo(Simulation& world, const FrameInputs& inputs,
                                                   ChronoWarpServices& services, std::uint64_t id);

// The teleport step's own parts, with the world's store, terrain and frame:
// whether a Relocate warp has reached its point, and the relocation (true
// while the delay runs).
bool warp_destination_reached(const Simulation& world, std::uint64_t id);
bool process_teleport(Simulation& world, std::uint64_t id);

}  // namespace sim::world::chrono_warp
