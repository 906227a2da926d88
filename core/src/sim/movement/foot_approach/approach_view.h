#pragma once

// What a foot approach reads of the world: the facts of objects, types and
// houses, and the answers of the neighbouring services (weapons, ranges,
// cells, zones, paths), through the read-only role `ApproachView`.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "map/entities.h"
#include "sim/components/components.h"
#include "sim/game_entity/combat/attack_target.h"
#include "sim/intern/intern.h"
#include "util/error.h"
#include "util/native_x87.h"

namespace sim::pathfinding::zone_hierarchy {
class ThreatPrecheckMemo;
}

namespace sim::movement::foot_approach {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using components::DriveCoord;
using components::NavTargetRef;
using intern::InternedId;
using map::entities::EntityCategory;
using util::native_x87::NativeF64Bits;

// Mission numbers the approach tests.
inline constexpr std::uint8_t kMissionAttack = 1;
inline constexpr std::uint8_t kMissionSticky = 6;
inline constexpr std::uint8_t kMissionAreaGuard = 11;
inline constexpr std::uint8_t kMissionHunt = 15;
inline constexpr std::uint8_t kMissionRescue = 21;
inline constexpr std::uint8_t kMissionPatrol = 25;
inline constexpr std::uint8_t kLastMission = 31;

inline constexpr std::int8_t kLocomotorJumpjet = 6;

// A countdown as the entity keeps it: start −1 is a stopped countdown.
struct Countdown {
  std::int32_t start = -1;
  std::int32_t duration = 0;
  // Frames left at the frame: the duration when stopped, else what remains,
  // never below 0.
  std::int32_t time_left(std::int32_t frame) const;
};

// The facts of one object of the entity store that an approach reads, as
// the world fills them from the entity record.
struct ApproachObject {
  std::uint64_t id = 0;
  // The slot and its generation in the store.
  std::uint32_t slot = 0;
  std::uint32_t generation = 0;
  EntityCategory category = EntityCategory::Unit;
  InternedId owner;
  InternedId type_ref;
  bool alive = true;  // health above 0
  bool active = true;
  bool in_limbo = false;
  // The lepton coordinate: cell × 256 plus the sub-cell offset.
  std::int32_t x = 0;
  std::int32_t y = 0;
  // The exact height, else the level × 104.
  std::int32_t height = 0;
  std::uint8_t on_bridge = 0;
  std::uint8_t in_playfield = 1;
  // The TarCom and the NavCom.
  std::optional<TargetKind> attack_target;
  std::optional<NavTargetRef> nav_com;
  bool nav_queue_empty = true;
  // The first object reference of the lift state.
  std::optional<std::uint64_t> lift_object;
  bool infantry_deploy_doing = false;
  // None without a locomotor.
  std::optional<std::int8_t> locomotor_kind;
  // The low-bridge tube state's value, 0 without one.
  std::int32_t tube_state = 0;
  // The current mission's number as stored; above 31 is none.
  std::uint8_t mission = 0;
  bool mission_queued = false;
  bool mission_handler_due = false;
  bool in_team = false;
  bool team_avoids_threats = false;
  // 200 from 2.0 experience, 100 from 1.0, else 0.
  std::int32_t veterancy_rank = 0;
  bool drain = false;
  bool bunker_occupied = false;
  // The transport's open-topped flag while inside one; false otherwise.
  bool inside_open_topped = false;
  // The passive-scan state byte (0 without one).
  std::uint8_t passive_scan = 0;
  NativeF64Bits threat_avoidance_coefficient;
  bool has_cloak = false;
  std::int32_t cloak_state = 0;
  // Bit 24 of the store's flag row, and the two crush marks of the
  // construction-filled part.
  bool flag_bit24 = false;
  bool crush_mark_first = false;
  bool crush_mark_second = false;
  std::optional<Countdown> invulnerability;

  // The current mission, none above 31.
  std::optional<std::uint8_t> current_mission() const {
    return mission <= kLastMission ? std::optional<std::uint8_t>(mission) : std::nullopt;
  }
  bool is_infantry() const { return category == EntityCategory::Infantry; }
  bool is_foot() const { return category == EntityCategory::Unit || category == EntityCategory::Infantry; }
};

// The values of an object type that an approach reads.
struct ApproachType {
  // False for a type handle that names no object type.
  bool object_type = true;
  bool close_range = false;
  bool hunter_seeker = false;
  bool vehicle_thief = false;
  bool can_approach_target = false;
  bool can_recalc_approach_target = false;
  bool omni_crusher = false;
  // The Onyx key OmniCrusher.Aggressive.
  bool omni_crusher_aggressive = false;
  bool balloon_hover = false;
  bool deployer = false;
  bool deploy_fire = false;
  std::int32_t deploy_fire_weapon = 1;
  std::int8_t movement_zone = 0;
  std::uint8_t speed_type = 0;
  std::int32_t foundation_width = 1;
  std::int32_t foundation_height = 1;
  std::int32_t cloaking_speed = 0;
  // None falls back to the general CloakingStages.
  std::optional<std::int32_t> cloaking_stages;
};

// An owner's house state as the approach reads it.
struct ApproachHouse {
  // The value that identifies the house's retained threat data.
  std::uint64_t threat_value = 0;
  bool is_human = false;
  bool player_control = false;
};

// A terrain object of the substrate's map.
struct TerrainObjectFacts {
  std::uint16_t cell_x = 0;
  std::uint16_t cell_y = 0;
  std::int32_t height = 0;
};

// The two references of a chosen weapon.
using WeaponRefs = std::array<std::uint32_t, 2>;

// A weapon choice against a target: an index and the weapon, absent for the
// choice of no weapon.
struct WeaponChoice {
  std::int32_t index = 0;
  std::optional<WeaponRefs> weapon;
  friend bool operator==(const WeaponChoice&, const WeaponChoice&) = default;
};

// What the weapon test of an approach reads besides the point, taken once
// for a search over many points while nothing writes the world.
struct WeaponReach {
  enum class Kind : std::uint8_t { Nowhere, Anywhere, Within };
  Kind kind = Kind::Nowhere;
  // Within: the target's range coordinates (x, y, z), the weapon's minimum
  // range and its reach, in leptons.
  std::array<std::int32_t, 3> at{};
  std::int32_t minimum_range = 0;
  std::int32_t reach = 0;
};

struct ProjectileFlags {
  bool vertical = false;
  // The Onyx key SubjectToBuildings.
  bool subject_to_buildings = false;
};

// The rule values and switches an approach reads.
struct ApproachRules {
  bool onyx_form = false;
  // The Onyx extension plays in this game.
  bool onyx_plays = false;
  bool counts_player_control_as_human = false;
  std::int32_t approach_target_reset_multiplier = 1;
  // The crush approach distance in leptons that a crush head is compared
  // with. No rule key supplies it yet: the world passes the value it holds
  // for it, and a crusher gets a computer crush head only strictly below it.
  std::int32_t crush_reach = 0;
  std::int32_t cloaking_stages = 9;
};

// A cell (x, y).
using CellXy = std::pair<std::int16_t, std::int16_t>;

// The world as an approach plan reads it. Every function only reads and may
// be called from many worker threads at once while nothing writes the
// world; answers depend only on the world and the arguments. Objects are
// named by id; an id the store does not hold answers none or false.
class ApproachView {
 public:
  virtual ~ApproachView() = default;

  virtual const ApproachRules& rules() const = 0;
  virtual std::int32_t frame() const = 0;

  virtual std::optional<ApproachObject> object(std::uint64_t id) const = 0;
  // Whether `object(id)` answers one, without gathering its facts.
  virtual bool holds_object(std::uint64_t id) const { return object(id).has_value(); }
  // The object type of a `type_ref`, none when it resolves to nothing.
  virtual std::optional<ApproachType> type_of(InternedId type_ref) const = 0;
  // None for an owner without a house state.
  virtual std::optional<ApproachHouse> house(InternedId owner) const = 0;
  virtual bool allied(InternedId a, InternedId b) const = 0;
  virtual std::optional<TerrainObjectFacts> terrain_object(std::uint64_t id) const = 0;

  virtual bool has_terrain_grid() const = 0;
  virtual bool has_zone_grids() const = 0;
  // Width and height in cells, none while unknown.
  virtual std::optional<std::pair<std::int32_t, std::int32_t>> map_size() const = 0;

  // The veterancy crusher test of the object's type at a rank 0 to 2.
  virtual bool is_crusher(std::uint64_t id, std::int32_t rank) const = 0;
  // The distance from one object to another, none when it cannot be told.
  virtual std::optional<std::int32_t> object_distance(std::uint64_t from, std::uint64_t to) const = 0;

  // The weapon choice against a target; none when no choice can be made.
  virtual std::optional<WeaponChoice> select_weapon(std::uint64_t mover, const TargetKind& target) const = 0;
  virtual ProjectileFlags projectile_flags(const WeaponRefs& weapon) const = 0;
  virtual std::int32_t weapon_range(std::uint64_t mover, std::int32_t index) const = 0;
  // Whether the mover can fire at an object from where it stands.
  virtual bool can_fire_at_object(std::uint64_t mover, std::uint64_t target, const WeaponChoice& weapon) const = 0;
  // Whether a cell is in range: 0 no, 1 yes, 2 undecidable.
  virtual std::uint8_t cell_target_in_range(std::uint64_t mover, const CellTarget& cell,
                                            const WeaponChoice& weapon) const = 0;
  // Whether the weapon reaches the target from a point.
  virtual bool weapon_reaches_from(std::uint64_t mover, const TargetKind& target, const WeaponChoice& weapon,
                                   const DriveCoord& point) const = 0;
  // The reads of weapon_reaches_from besides the point, which
  // foot_approach::reach_admits tests a point against; none where the view
  // answers point by point only.
  virtual std::optional<WeaponReach> weapon_reach(std::uint64_t /*mover*/, const TargetKind& /*target*/,
                                                  const WeaponChoice& /*weapon*/) const {
    return std::nullopt;
  }
  // The flight predicate with last argument 1.
  virtual bool flight_predicate(std::uint64_t mover) const = 0;

  // An object's coordinates as the ground pose gives them (terrain objects
  // included), none when it cannot be located.
  virtual std::optional<DriveCoord> target_coords(std::uint64_t object) const = 0;
  // The ground height in leptons at a cell's centre (the dummy cell's for a
  // cell off the map), none when it cannot be computed.
  virtual std::optional<std::int32_t> cell_centre_height(std::int32_t x, std::int32_t y) const = 0;
  // Whether the target's 3D range coordinates resolve.
  virtual bool range_coords_resolve(const TargetKind& target) const = 0;
  virtual util::Result<DriveCoord> foot_navigation_coordinate(std::uint64_t mover) const = 0;
  // Whether the mover at a navigation coordinate should be on a bridge deck.
  virtual util::Result<bool> should_be_on_bridge(std::uint64_t mover, const DriveCoord& coordinate) const = 0;

  // Bit 8 of a cell's flags; none for a cell without a native index.
  virtual std::optional<bool> cell_bridge_bit(std::int32_t x, std::int32_t y) const = 0;
  virtual bool is_destroyable_cliff(std::int32_t x, std::int32_t y) const = 0;
  virtual std::optional<std::uint32_t> zone_id(std::int32_t x, std::int32_t y, std::int8_t movement_zone,
                                               std::uint8_t on_bridge) const = 0;
  // The height-aware playfield test.
  virtual bool in_playfield(std::int32_t x, std::int32_t y) const = 0;
  // The passability verdict 0 to 6 of the cell for the speed type and
  // movement zone, with the zone required (settings 0, 0 and 1).
  virtual std::uint8_t cell_passability(std::int32_t x, std::int32_t y, std::uint8_t speed_type,
                                        std::int8_t movement_zone, std::uint32_t zone) const = 0;
  // The ground height of a candidate point, none when it has none.
  virtual std::optional<std::int32_t> ground_target_z(const DriveCoord& point) const = 0;
  // The zone-cost estimate between two cells with movement zone override
  // 254 and the memo (null for none).
  virtual util::Result<std::int32_t> estimate_zone_cost(
      std::uint64_t mover, CellXy from, bool from_bridge, CellXy to, bool to_bridge,
      pathfinding::zone_hierarchy::ThreatPrecheckMemo* memo) const = 0;
  // A passable cell near a cell (settings 1, 1, 256, 0 and 0), none when
  // none is found.
  virtual std::optional<CellXy> nearby_passable_cell(std::uint64_t mover, CellXy near, bool bridge,
                                                     std::uint8_t speed_type, std::int8_t movement_zone,
                                                     std::uint32_t zone, std::int32_t bound_a,
                                                     std::int32_t bound_b) const = 0;
};

// Whether the owner counts as human for the approach's mission gate: no
// house state, a human house, or a player-controlled one where the rule
// policy says so.
bool owner_counts_as_human(const ApproachView& view, InternedId owner);
// Whether the owner's house state is human or counts as human; false
// without a house state.
bool owner_is_human(const ApproachView& view, InternedId owner);

}  // namespace sim::movement::foot_approach
