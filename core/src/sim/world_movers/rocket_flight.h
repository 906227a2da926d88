#pragma once

// The world's side of the rocket locomotor: RocketProcessHost, the
// rocket's view of the world for one frame, and the object turn's rocket
// step that runs the locomotor with it. Marks, positions, the air
// tracking, the playfield, the terrain and the rules are the world's own;
// damage, detonations, animations, the display layers and removal go
// through RocketFlightServices.
//
// The object turn's rocket branch maps onto this module so:
//   ActiveLocomotorHost::rocket_process -> rocket_flight::rocket_process

#include <cstdint>
#include <optional>
#include <string_view>

#include "map/resolved_terrain/native_cell_query.h"
#include "sim/intern/intern.h"
#include "sim/locomotion/rocket_process.h"
#include "sim/movement/foot_mark.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::rocket_flight {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;
using intern::InternedId;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::ground_pose::WorldCoord;

// The damage multiplier of a rocket's detonation bullet (1.0 in 8.8).
inline constexpr std::int32_t kBulletDamageMultiplier = 256;
// Leptons a cell level.
inline constexpr std::int32_t kLevelLeptons = 104;
// The deck above the floor of a high-bridge cell without deck data.
inline constexpr std::int32_t kDeckRise = 416;
// Maps wider or taller than this number their cells the extended way.
inline constexpr std::int32_t kExtendedMapCells = 512;

// The bullet a weapon detonation builds, owned by the rocket; it has no
// source house and no extension range.
struct RocketBullet {
  std::uint64_t owner = 0;
  std::int32_t native_unique_id = 0;
  std::int32_t frame = 0;
  std::int32_t base_damage = 0;
  InternedId warhead;
  std::optional<InternedId> projectile_type;
  InternedId installed_weapon;
  bool bright = false;
  std::int32_t damage_multiplier = kBulletDamageMultiplier;
  friend bool operator==(const RocketBullet&, const RocketBullet&) = default;
};

// A combat-light request for the presentation.
struct CombatLight {
  std::uint8_t kind = 0;
  std::int32_t intensity = 0;
  InternedId warhead;
  WorldCoord at;
  friend bool operator==(const CombatLight&, const CombatLight&) = default;
};

// What the rocket reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world and name the rocket
// the caller has just found stored; each may change the world.
class RocketFlightServices {
 public:
  virtual ~RocketFlightServices() = default;

  // The neighbours of marking (display layer, discovery, raw bits).
  virtual movement::foot_mark::FootMarkHost& foot_mark_host() = 0;
  // ModifierTerms::applied for the rocket's speed term: the factor when a
  // modifier applies, none otherwise.
  virtual std::optional<util::native_x87::NativeF64Bits> speed_factor(const Simulation& world,
                                                                      std::uint64_t id) const = 0;
  // world_receiver::apply_area_damage at the point with the rocket as the
  // source: whether it acted. Queues follow-ups.
  virtual bool apply_area_damage(Simulation& world, FrameInputs& inputs, const WorldCoord& at, std::int32_t damage,
                                 InternedId warhead, std::uint64_t source) = 0;
  // Appends the request to the world's combat-light list.
  virtual void add_combat_light(Simulation& world, const CombatLight& light) = 0;
  // Takes the next projectile id, builds the bullet in the projectile store
  // (ProjectileStore::construct, Simulation::construct_bullet_scheme), which
  // must then be found ("constructed Missile.Weapon Bullet"), detonates it
  // at once at the point (Simulation::commit_logic_projectile_detonations)
  // and removes the unfired bullet; answers what the detonation hit.
  // Queues follow-ups.
  virtual bool detonate_bullet(Simulation& world, FrameInputs& inputs, const RocketBullet& bullet,
                               const WorldCoord& at) = 0;
  // spawn::spawn_named_anim.
  virtual void spawn_named_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const WorldCoord& at,
                                std::int32_t a, std::int32_t b) = 0;
  // The warhead's explosion at the point: the land type there
  // (detonation_anim::land_at), the animation chosen for it
  // (detonation_anim::select_with_context) and, when one is chosen, its
  // spawn at the level (spawn::spawn_combat_explosion_anim_with_z_adjust).
  virtual void combat_explosion(Simulation& world, FrameInputs& inputs, InternedId warhead, std::int32_t damage,
                                const WorldCoord& at, std::int8_t level) = 0;
  // Simulation::submit_entity_display for the rocket.
  virtual void submit_display(Simulation& world, std::uint64_t id) = 0;
  // ground_pose::foot_set_location_marked: moves the rocket, lifting and
  // putting back its cell marks.
  virtual void set_location_marked(Simulation& world, std::uint64_t id, const WorldCoord& at) = 0;
  // Simulation::uninit_with_context: removes the rocket from the game.
  // Queues follow-ups.
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};

// The type's Speed in leptons a frame (0 without a type), times the
// extension modules' speed factor when it is other than 1, truncated. A
// factor that is not a number is refused.
util::Result<std::int32_t> rocket_type_speed(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                             std::uint64_t id, std::optional<util::native_x87::NativeF64Bits> factor);

// The level an explosion at the height spawns on: z / 104 rounded down,
// held to -128..127.
std::int8_t explosion_level(std::int32_t z);

// The rocket's view of the world for one frame. It owns nothing; the
// first error a world step meets is kept for the caller and later steps
// still run.
class RocketProcessHost final : public locomotion::rocket_process::RocketHost {
 public:
  RocketProcessHost(std::uint64_t id, Simulation& world, FrameInputs& inputs, RocketFlightServices& services);

  // Whether an area damage or a weapon detonation reported that it acted.
  bool hit() const { return hit_; }
  // The first error of a world step, if any.
  const std::optional<util::Error>& error() const { return error_; }

  std::int32_t frame() const override;
  const game_entity::GameEntity* owner() const override;
  const NativeCellQuery* query() const override { return query_ ? &*query_ : nullptr; }
  bool extended_map() const override;
  WorldCoord location() const override;
  std::int32_t type_speed() const override;
  bool spawn_owner_is_elite() const override;
  void set_facing(std::uint16_t facing) override;
  void mark(bool on) override;
  void anim(std::string_view name, WorldCoord at, std::int32_t a, std::int32_t b) override;
  void aux_sound() override;
  locomotion::rocket_process::StructuralBridge structural_bridge_floor_and_deck() const override;
  void weapon_detonation(std::string_view weapon, WorldCoord at) override;
  void explosion(std::int32_t damage, std::string_view warhead, WorldCoord at) override;
  void combat_light(std::int32_t damage, std::string_view warhead, WorldCoord at) override;
  void area_damage(WorldCoord at, std::int32_t damage, std::string_view warhead) override;
  void remove_foot_mark() override;
  void submit_display() override;
  void set_location_marked(WorldCoord at) override;
  void aircraft_tracker_add() override;
  void aircraft_tracker_update_cell() override;
  void leave_air_tracking() override;
  bool playfield_contains(std::int32_t cell_x, std::int32_t cell_y) const override;
  void uninit() override;

 private:
  const game_entity::GameEntity& rocket() const;
  void keep(util::Error error) const;
  void follow_ups();

  std::uint64_t id_;
  Simulation& world_;
  FrameInputs& inputs_;
  RocketFlightServices& services_;
  std::optional<NativeCellQuery> query_;
  bool hit_ = false;
  bool uninit_ = false;
  mutable std::optional<util::Error> error_;
};

// The rocket step of the object turn: with a Rocket payload the runtime is
// copied out and stepped with the world's host, and written back while the
// rocket keeps its payload; answers the hit flag (1 or 0), 0 without a
// payload. A speed factor that is not a number, or an error of a world
// step, comes back as the frame's error.
StepResult<std::uint8_t> rocket_process(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                        RocketFlightServices& services);

}  // namespace sim::world::rocket_flight
