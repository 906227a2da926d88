#pragma once

// Small per-frame and per-house upkeep beside the frame driver: the fog
// refresh and wake spawning of the logic steps, the spy satellite and the
// anger and activation of each house in the late region, and two
// announcements made for other subsystems. Parts of the world that are not
// held yet (the fog, the houses, animations, the wake anchors) are reached
// through the hosts below, which the world implements and tests fake.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "rules/sound_ini.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "sim/world/frame_channel.h"
#include "sim/world/frame_effects.h"
#include "util/error.h"

namespace sim::world::sim_frame_upkeep {

using SoundChannel = frame_channel::FrameChannel<frame_effects::SimSoundEvent>;
using ObjectSounds = std::map<std::uint64_t, rules::sound_ini::SoundReference>;

// One owner's cells as the fog log line counts them.
struct FogOwnerCounts {
  std::string owner;
  std::uint64_t visible = 0;
  std::uint64_t revealed = 0;
  std::uint64_t total = 0;
};

// The fog state. Contract: the three marks run in the order called, once
// per refresh; the counts are read only after them.
class FogHost {
 public:
  virtual ~FogHost() = default;
  virtual void begin_sight_frame() = 0;
  virtual void mark_untracked_sight() = 0;
  virtual void mark_cleared_cells() = 0;
  virtual std::pair<std::uint16_t, std::uint16_t> grid_size() const = 0;
  virtual std::vector<FogOwnerCounts> owner_counts() const = 0;
};

// The fog step; on session tick 1 with information logging, it also logs
// the fog grid and each owner's objects.
void refresh_fog(FogHost& fog, const entity_store::EntityStore& entities, const intern::StringInterner& interner,
                 std::uint64_t tick);

// A world coordinate in leptons.
struct WakeAnchor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const WakeAnchor&, const WakeAnchor&) = default;
};

// Where a wake animation is placed: the anchor's cell, its lepton offset in
// the cell and its height level.
struct WakePlacement {
  std::int16_t cell_x = 0;
  std::int16_t cell_y = 0;
  std::int32_t offset_x = 0;
  std::int32_t offset_y = 0;
  std::uint8_t level = 0;
  friend bool operator==(const WakePlacement&, const WakePlacement&) = default;
};

// Wake anchors and wake animations. Contract: spawn_wake is called once per
// anchor, in store slot order of the objects.
class WakeHost {
 public:
  virtual ~WakeHost() = default;
  // The object's second wake-exclusion flag, or its place in the set of
  // objects excluded from wakes.
  virtual bool excluded_from_wakes(const game_entity::GameEntity& object) const = 0;
  // The anchor of an object on water, or none.
  virtual std::optional<WakeAnchor> wake_anchor_for(const game_entity::GameEntity& object,
                                                    std::uint32_t binary_frame) const = 0;
  // The rules' wake animation at the placement; the error's text on failure.
  virtual util::Result<> spawn_wake(const WakePlacement& placement) = 0;
  virtual std::string_view wake_animation_name() const = 0;
};

inline constexpr std::uint8_t kWaterLandType = 2;

// The height level of a height in leptons: z / 104, kept within 0 to 255.
constexpr std::uint8_t wake_level(std::int32_t z) {
  const std::int32_t level = z / 104;
  return static_cast<std::uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
}

// On binary frames divisible by 10 or by 8 with a map loaded: one wake for
// each object on a water cell that is not on a bridge, not excluded and has
// an anchor. A failed spawn is skipped.
void spawn_wakes_for_frame(std::uint32_t binary_frame, const entity_store::EntityStore& entities,
                           const ::map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, WakeHost& wakes);

// One building of a house as the spy satellite reads it.
struct SpyBuilding {
  bool present = false;
  bool in_limbo = false;
  bool powered = false;
  bool selling = false;  // its current or queued mission is Sell
  bool provides_spy_sat = false;
  bool disabled = false;  // by its extension state or deactivated (extension mode only)
  bool going_down = false;
  friend bool operator==(const SpyBuilding&, const SpyBuilding&) = default;
};

// One house's state that its upkeep reads and changes.
class HouseUpkeepHost {
 public:
  virtual ~HouseUpkeepHost() = default;
  virtual void clear_radar_dirty(intern::InternedId house) = 0;
  // Whether the satellite needs powered buildings for this house.
  virtual bool power_matters(intern::InternedId house) const = 0;
  virtual std::vector<SpyBuilding> buildings(intern::InternedId house) const = 0;
  virtual bool extension_mode() const = 0;
  virtual bool spy_sat_active(intern::InternedId house) const = 0;
  virtual void set_spy_sat_active(intern::InternedId house, bool active) = 0;
  // Reveals (true) or re-shrouds the whole map for the house.
  virtual void transition_house_map(intern::InternedId house, bool reveal) = 0;
  virtual bool is_local_player(intern::InternedId house) const = 0;
  // The rules' sound for a satellite coming up (true) or going down.
  virtual std::optional<std::string> spy_sat_sound(bool active) const = 0;

  // Scores against the other houses of the house order.
  virtual std::span<std::int32_t> grudge_scores(intern::InternedId house) = 0;
  // Human, or under player control where the policy counts that as human.
  virtual bool counts_as_human(intern::InternedId house) const = 0;
  virtual bool auto_base_building(intern::InternedId house) const = 0;
  virtual bool iq_reached_activation(intern::InternedId house) const = 0;
  // Switches on production, automatic creation and automatic base building.
  virtual void activate_ai(intern::InternedId house) = 0;
};

// Whether the house's satellite is up: decided by its first present,
// unlimboed, (when power matters) powered, unsold building that provides one
// and (in extension mode) is not disabled; up unless that one is going down.
bool spy_sat_up(const HouseUpkeepHost& houses, intern::InternedId house);
void assess_house_spy_sat(HouseUpkeepHost& houses, intern::InternedId house, SoundChannel& sounds);
void update_house_anger_and_activation(HouseUpkeepHost& houses, intern::InternedId house, std::uint32_t binary_frame,
                                       bool world_has_houses);

// The old object's own sound follows it to the new object; a voice-moved
// event is emitted either way.
void move_unit_voice(ObjectSounds& sounds, SoundChannel& channel, std::uint64_t old_id, std::uint64_t new_id);

// A finished building's superweapon: the first available of its own in
// extension mode, otherwise its type's. None: nothing to announce.
class SuperWeaponSource {
 public:
  virtual ~SuperWeaponSource() = default;
  virtual std::optional<intern::InternedId> super_weapon_of(const game_entity::GameEntity& building) const = 0;
};

// A stored building whose sale flag is clear announces its superweapon.
void announce_super_weapon_building_complete(const entity_store::EntityStore& entities, const SuperWeaponSource& source,
                                             SoundChannel& channel, std::uint64_t building_id);

}  // namespace sim::world::sim_frame_upkeep
