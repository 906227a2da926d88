#pragma once

// The world's voxel animations: admitting a new piece, its visit in each
// frame (flight, bounce effects, expiry with its damage and ore), the
// trigger action that plays one at a waypoint, and the world's side of the
// debris throws. What belongs to other parts of the world (removal, damage,
// animations, sounds, ore, the map's water and decks) goes through one
// services interface.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/intern/intern.h"
#include "sim/strikes/ion_blast.h"
#include "sim/strikes/sim_combat_commit.h"
#include "sim/strikes/voxel_anim.h"
#include "sim/strikes/voxel_anim_effects.h"
#include "sim/world/frame_effects.h"
#include "sim/world_movers/bounce_terrain.h"
#include "util/error.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::world {
class Simulation;
}

namespace sim::world::voxel_anim_visit {

using Coord = voxel_anim::Coord;
using voxel_anim::VoxelAnimObject;
using voxel_anim::VoxelAnimTypeId;

inline constexpr std::string_view kLogTarget = "tilmark_core::sim::world::voxel_anim_effects";

// Flag words of the animations a piece spawns.
inline constexpr std::uint32_t kBounceAnimFlags = 0x600;
inline constexpr std::uint32_t kSplashAnimFlags = 0x600;
inline constexpr std::uint32_t kExpireAnimFlags = 0x2600;
inline constexpr std::int32_t kExpireAnimHeightAdjust = -30;
// The overlay whose ore type a landed piece places.
inline constexpr std::uint8_t kOreOverlay = 127;
// How far above the location a meteor's splash and a piece's second splash
// appear.
inline constexpr std::int32_t kMeteorSplashRise = 5;
inline constexpr std::int32_t kDebrisSplashRise = 10;

struct Cell {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What the voxel animations ask of the rest of the world. Calls come in the
// order the visit makes them; none of them touches the voxel anim store
// except uninit_voxel_anim.
class VoxelAnimServices {
 public:
  virtual ~VoxelAnimServices() = default;

  // Admission: the next voxel animation id from the world's object counter,
  // and the listing of an inserted piece among the logic objects.
  virtual std::uint64_t next_voxel_anim_id(Simulation& world) = 0;
  virtual void reveal_voxel_anim(Simulation& world, std::uint64_t id) = 0;
  // Simulation::uninit_with_context: takes the piece out of the world (the
  // store, the logic objects, its attached system).
  virtual util::Result<void> uninit_voxel_anim(Simulation& world, std::uint64_t id) = 0;

  // The map: walls and overlays a piece bounces on, whether a place is
  // water, and the deck height under it (the ground raised by a deck where
  // there is no bridge).
  virtual const bounce_terrain::BounceSurfaceServices& bounce_surfaces() const = 0;
  virtual bool is_water(const Simulation& world, const Coord& at) const = 0;
  virtual std::int32_t bounce_landing_deck_z(const Simulation& world, const Coord& at) const = 0;

  // Animations by name at a place, with a flag word and a height
  // adjustment (0 keeps the art's own); a spawn that fails is logged by
  // the implementation. The general rules' water animation ("Wake"), when
  // they name one.
  virtual void spawn_anim(Simulation& world, std::string_view name, const Coord& at, std::uint32_t flags,
                          std::int32_t height_adjust) = 0;
  virtual std::optional<std::string> general_water_anim() const = 0;
  // A sound event of the frame's sound channel.
  virtual void play_sound(Simulation& world, std::string_view sound, const Coord& at) = 0;

  // Damage: a bouncing piece's contact with the ground (true when a bridge
  // changed), a warhead's area damage at a point (its bridge bit), and a
  // combat light queued for the frame's follow-ups.
  virtual bool apply_bounce_contact_damage(Simulation& world, const sim_combat_commit::BounceContact& contact,
                                           const rules::ruleset::RuleSet& rules,
                                           const frame_effects::FrameEffects& effects) = 0;
  virtual bool apply_area_damage(Simulation& world, const rules::ruleset::RuleSet& rules, const Coord& at,
                                 std::int32_t damage, intern::InternedId warhead,
                                 const frame_effects::FrameEffects& effects) = 0;
  virtual void queue_combat_light(Simulation& world, intern::InternedId warhead, std::int32_t damage,
                                  const Coord& at) = 0;

  // Ore and craters of a landed piece.
  virtual void dig_meteor_craters(Simulation& world, const Coord& at) = 0;
  virtual bool admit_new_tiberium_target(const Simulation& world, Cell cell) const = 0;
  // OverlayTypeRegistry::tiberium_type_for_overlay over the world's ore
  // types.
  virtual util::Result<std::optional<std::uint32_t>> tiberium_type_for_overlay(const Simulation& world,
                                                                               std::uint8_t overlay) const = 0;
  // True when ore was placed.
  virtual util::Result<bool> place_new_tiberium(Simulation& world, Cell cell, std::uint32_t ore_type) = 0;
  virtual void publish_tiberium_cells(Simulation& world, std::span<const Cell> cells) = 0;
};

// emit_debris_voxel: one new piece of the type at the location, inserted
// into the store and revealed. Takes the next voxel animation id and the
// next native unique id; a launch outside the arithmetic's domain is
// returned and admits nothing.
util::Result<void> emit_debris_voxel(Simulation& world, const rules::ruleset::RuleSet& rules, VoxelAnimTypeId type,
                                     std::optional<intern::InternedId> owner, const Coord& location,
                                     VoxelAnimServices& services);

// Simulation::visit_voxel_anim: one frame of the piece. The flag is the
// damage result of a bounce contact or of the expiry's area damage; an
// absent or dead piece answers false.
util::Result<bool> visit_voxel_anim(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                                    const frame_effects::FrameEffects& effects, VoxelAnimServices& services);

// voxel_anim_place_tiberium: ore of the overlay's type in each admitted
// cell, in order, then the placed cells published. Nothing without a
// resolved terrain.
util::Result<void> voxel_anim_place_tiberium(Simulation& world, std::span<const Cell> cells,
                                             VoxelAnimServices& services);

// The trigger action: one piece of the type (by its rules index) at the
// waypoint's cell, with no owner. Nothing for an index outside the rules,
// an invalid waypoint or a place the map cannot give; a launch failure is
// logged.
void trigger_play_voxel_anim_at_waypoint(Simulation& world, const rules::ruleset::RuleSet& rules,
                                         std::int32_t type_index, std::int32_t waypoint,
                                         const ion_blast::WaypointGroundHost& waypoints, VoxelAnimServices& services);

// The world's side of the debris throws: counts and picks draw from the
// scenario generator, voxel debris is admitted with the thrower's owner and
// sprite debris goes to the sprite builder.
class SpriteDebrisBuilder {
 public:
  virtual ~SpriteDebrisBuilder() = default;
  // Entry index of list 0 (the dying object's debris animations) or list 1
  // (the general metallic debris).
  virtual util::Result<void> construct_anim(Simulation& world, std::uint8_t list, std::int32_t index,
                                            const Coord& location) = 0;
};

class WorldDebrisHost final : public voxel_anim_effects::DebrisHost {
 public:
  WorldDebrisHost(Simulation& world, const rules::ruleset::RuleSet& rules, std::optional<intern::InternedId> owner,
                  VoxelAnimServices& services, SpriteDebrisBuilder& sprites)
      : world_(world), rules_(rules), owner_(owner), services_(services), sprites_(sprites) {}

  rng::SimRng& generator() override;
  // One admission per piece; the first error ends the count.
  std::expected<void, util::Error> emit_debris_voxel(VoxelAnimTypeId type, std::int32_t count,
                                                     const Coord& location) override;
  std::expected<void, util::Error> construct_anim(std::uint8_t list, std::int32_t index,
                                                  const Coord& location) override;
  std::int32_t metallic_debris_count() const override;

 private:
  Simulation& world_;
  const rules::ruleset::RuleSet& rules_;
  std::optional<intern::InternedId> owner_;
  VoxelAnimServices& services_;
  SpriteDebrisBuilder& sprites_;
};

}  // namespace sim::world::voxel_anim_visit
