#pragma once

// The tunnel locomotor on the world: whether a move is dug or driven, the
// acceptance of a destination, the per-state handlers the locomotor turn
// runs (turning, sinking, rising, the dig timers), the stop, the dig
// effects and the damage smoke rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "sim/components/components.h"
#include "sim/locomotion/tunnel_movement.h"
#include "util/error.h"

namespace sim::entity_store {
class EntityStore;
}

namespace sim::movement::tunnel_process {

using components::DriveCoord;
using components::NavTargetRef;
using locomotion::tunnel_movement::TunnelRuntime;
using locomotion::tunnel_movement::TunnelState;

struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A name that a type's key may give: absent (not given), given empty (none)
// or given.
using GivenName = std::optional<std::optional<std::string>>;

// The tunnel locomotor's neighbours. Every call runs on the simulation
// thread with exclusive access to the world; an object that is gone gives
// the neutral answer named with each call.
class TunnelHost {
 public:
  virtual ~TunnelHost() = default;

  // The object's position in leptons (z its world height); none without one.
  virtual std::optional<DriveCoord> location(std::uint64_t object) = 0;
  // Height above the ground surface under the object, negative below it; 0
  // for an object that is gone.
  virtual std::int32_t height(std::uint64_t object) = 0;
  // The type's ROT; none when the object or its type does not resolve.
  virtual std::optional<std::int32_t> type_rot(std::uint64_t object) = 0;
  // The type's Strength; none when the type does not resolve.
  virtual std::optional<std::int32_t> type_strength(std::uint64_t object) = 0;
  // The mover's current speed with its type and VeteranSpeed.
  virtual std::int32_t current_speed(std::uint64_t object) = 0;
  // Whether a move order is refused now: a positive EMP count, a Unit whose
  // death is under way, a parasite timer with time left, a warp-out, a
  // teleport locomotor (active or stashed) mid-warp, or an active chrono
  // warp.
  virtual bool move_refused(std::uint64_t object) = 0;
  // The ground surface height at the point; 0 where there is none.
  virtual std::int32_t ground_surface_z_at(std::int32_t x, std::int32_t y) = 0;
  // The supported ground height at the point; 0 where there is none.
  virtual std::int32_t supported_ground_z_at(std::int32_t x, std::int32_t y) = 0;
  // Moves the object, keeping its occupation marks current.
  virtual void set_location_marked(std::uint64_t object, const DriveCoord& at) = 0;
  // Removes the object's occupation marks and takes it off the map.
  virtual void remove_occupation_marks(std::uint64_t object) = 0;
  // The target's coordinates; none when they cannot be resolved.
  virtual std::optional<DriveCoord> target_coords(const NavTargetRef& target) = 0;
  // Bit 8 of the cell's flag word (the out-of-map cell's outside the grid).
  virtual bool cell_has_bridge(Cell cell) = 0;
  // True without a terrain grid; otherwise whether the canonical cell
  // allows burrowing.
  virtual bool cell_allows_burrowing(Cell cell) = 0;
  virtual bool foot_should_be_on_bridge(std::uint64_t object) = 0;
  // Whether a terrain grid and a zone grid exist and the zone context's
  // enabled mask includes `mask`.
  virtual bool zone_context_covers(std::uint32_t mask) = 0;
  // Reachability in the Normal zone class with both on-bridge flags 0; a
  // missing zone topology answers false.
  virtual bool normal_reachable(Cell source, Cell target) = 0;
  virtual bool cell_in_playfield(Cell cell) = 0;
  // The zone path cost estimate from source (layer 0) to target (its bridge
  // bit as layer) with the MovementZone Normal and no memo; none on failure.
  virtual std::optional<std::int32_t> estimate_zone_cost(Cell source, Cell target) = 0;
  // A nearby passable cell around the cell for a surfacing unit (on-bridge
  // flag 0, SpeedType Track, zone class Normal, values 1 and 1, switches 1
  // and 0, burrow flag 1); restricted to the cell's Normal ground zone when
  // `in_zone` and a zone id exists. None when none is found.
  virtual std::optional<Cell> nearby_surfacing_cell(Cell around, bool in_zone) = 0;
  // Appends the follow-up that deals the unit damage equal to its own
  // health and clears its tunnel destination.
  virtual void queue_destroy(std::uint64_t object) = 0;
  // The type's DigInSound and DigIn (`dig_in`) or DigOutSound and DigOut;
  // none when the type does not resolve.
  virtual std::optional<std::pair<GivenName, GivenName>> onyx_dig_names(std::uint64_t object, bool dig_in) = 0;
  // Resolves the sound by name and appends its event at the object's cell
  // and world height.
  virtual void play_sound(std::uint64_t object, std::string_view sound) = 0;
  // Spawns the animation (its upper-cased name, interned by the world) at
  // the cell, in-cell offsets and level.
  virtual util::Result<void> spawn_anim(std::string_view name, std::int16_t cell_x, std::int16_t cell_y,
                                        std::int32_t fraction_x, std::int32_t fraction_y, std::uint8_t level) = 0;
  // Detaches everything that refers to the object.
  virtual void detach_all(std::uint64_t object) = 0;
  virtual void reveal_sight(std::uint64_t object) = 0;
  // The world's underground travel step; its error is passed on.
  virtual util::Result<void> tunnel_digging(std::uint64_t object) = 0;
  // The cell-entry processing of the cell the object stands in.
  virtual util::Result<void> per_cell_process(std::uint64_t object) = 0;
  virtual bool frame_follow_up_pending() = 0;
  // Deselects the object when it is under the local player's shroud.
  virtual void deselect_if_shrouded(std::uint64_t object) = 0;
  virtual void retire_damage_smoke(std::uint64_t object) = 0;
};

struct TunnelWorld {
  entity_store::EntityStore& store;
  TunnelHost& host;
  std::int32_t frame = 0;
  // TunnelSpeed in signed 16.16.
  std::int32_t tunnel_speed = 65536;
  // ConditionYellow's bits.
  std::uint64_t condition_yellow = 0x3FE0000000000000ull;
  // The rule set is in its extension form.
  bool onyx_form = false;
  // The general DigSound and dig animation; empty for none.
  std::string_view dig_sound;
  std::string_view dig_anim;
};

// The per-frame sink and rise: the current speed in 16.16 (saturated) times
// TunnelSpeed, at least 5.
std::int32_t vertical_step(std::int32_t current_speed, std::int32_t tunnel_speed);
// 64 / ROT in 16.16 arithmetic, divided by TunnelSpeed for digging in; the
// sentinel -2^31 (expired at once) for a ROT or TunnelSpeed of 0.
std::int32_t dig_in_duration(std::int32_t rot, std::int32_t tunnel_speed);
std::int32_t dig_out_duration(std::int32_t rot);
bool dig_timer_expired(const TunnelRuntime& runtime, std::int32_t frame);

// Accessors; an object that is gone or has no tunnel runtime gives none or
// changes nothing.
const TunnelRuntime* tunnel_runtime(const entity_store::EntityStore& store, std::uint64_t object);
TunnelRuntime* tunnel_runtime_mut(entity_store::EntityStore& store, std::uint64_t object);
void tunnel_set_state(entity_store::EntityStore& store, std::uint64_t object, TunnelState state);
void tunnel_set_speed_fraction(entity_store::EntityStore& store, std::uint64_t object, bool full);
// State Idle and no NavCom.
void tunnel_end_move(entity_store::EntityStore& store, std::uint64_t object);

// Accepts a destination (z raised to the ground surface); a unit below the
// surface goes straight to Digging, an idle one starts turning to dig in.
void tunnel_move_to(TunnelWorld& world, std::uint64_t object, const DriveCoord& destination);
// For an idle Unit at ground height given a move target: lets the tunnel
// carry the move, or begins piggybacking the ground locomotor to drive it.
void unit_tunnel_arm(TunnelWorld& world, std::uint64_t object, const NavTargetRef& target);
// Whether the move between the cells is dug (true) or driven.
bool tunnel_should_dig(TunnelWorld& world, std::uint32_t mask, Cell source, Cell target, std::uint64_t object);

void tunnel_pre_dig_in(TunnelWorld& world, std::uint64_t object);
void tunnel_dug_in(TunnelWorld& world, std::uint64_t object);
void tunnel_pre_dig_out(TunnelWorld& world, std::uint64_t object);
void tunnel_stop_moving(TunnelWorld& world, std::uint64_t object);
void tunnel_dig_effects(TunnelWorld& world, std::uint64_t object, bool dig_in, bool with_animation);
void tunnel_damage_smoke(TunnelWorld& world, std::uint64_t object);

// The locomotor turn of an object whose tunnel runtime is not Idle: the
// handler of its state, then the shroud deselection and the smoke rule. An
// error of the underground step ends the turn with it.
util::Result<void> tunnel_process(TunnelWorld& world, std::uint64_t object);

}  // namespace sim::movement::tunnel_process
