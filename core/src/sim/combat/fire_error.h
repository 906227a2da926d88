#pragma once

// Whether a firer may fire a weapon at a target now, and if not, the first
// test that refused. One routine over facts gathered once (`FireFacts`) and a
// query for what is cheaper to compute only when a test reaches it
// (`FireQuery`). The values and the order of the tests are the retail
// engine's: callers act differently on different values.

#include <cstdint>
#include <optional>
#include <utility>

namespace sim::combat::fire_error {

enum class FireError : std::int32_t {
  Ok = 0,
  NoAmmo = 1,
  Facing = 2,
  Rearm = 3,
  Rotating = 4,
  Illegal = 5,
  Cannot = 6,
  Moving = 7,
  OutOfRange = 8,
  Cloaked = 9,
  Busy = 10,
  // Reserved: the facts the world builds never lead to it.
  MustDeploy = 11,
};

enum class FirerKind : std::uint8_t { Unit = 0, Infantry = 1, Aircraft = 2, Building = 3 };

enum class FireTargetKind : std::uint8_t {
  None = 0,
  Unit = 1,
  Infantry = 2,
  Aircraft = 3,
  Building = 4,
  Cell = 5,
  TerrainObject = 6,
};

// Kinds 1 to 4 stand for an entity of the store.
constexpr bool is_techno(FireTargetKind kind) {
  return kind >= FireTargetKind::Unit && kind <= FireTargetKind::Building;
}

// The weapon slot of a battle bunker's borrowed anti-air weapon.
inline constexpr std::uint32_t kBunkerAirSlot = 2147483647;

// Land types a cell answer carries.
inline constexpr std::int32_t kLandWater = 2;
inline constexpr std::int32_t kLandBeach = 6;
// The bridge mark of a cell's raw flag word.
inline constexpr std::uint32_t kCellBridgeBit = 256;

struct FirerFacts {
  bool slave = false;
  bool being_warped_out = false;
  bool teleporting = false;
  bool deactivated = false;
  bool sinking = false;
  bool berserk = false;
  bool falling = false;
  bool crashing = false;
  bool in_transport = false;
  bool container_open_topped = false;
  bool container_cloaked = false;
  bool on_bridge = false;
  std::int32_t height = 0;
  bool onyx_weapons_disabled = false;
  bool module_weapons_disabled = false;
  std::int32_t emp_frames = 0;
  std::int32_t unit_emp_hold = -1;
  bool webbed = false;
  bool fire_particles_active = false;
  bool spark_particles_active = false;
  bool railgun_particles_active = false;
  bool wave_active = false;
  bool rearming = false;
  std::int32_t burst_index = 0;
  std::int32_t ammo = -1;
  std::int32_t cloak_state = 0;
  std::int32_t turret_selection = 0;
  bool draining = false;
  bool onyx_temporal_weapon = false;
  bool human_house = false;
  bool paralysed = false;
  std::uint16_t body_facing = 0;
  std::uint16_t turret_facing = 0;
  bool lift_active = false;
  bool has_destination = false;
  bool foot_moving = false;
  bool reserved_a = false;
  bool mission_leaf_flag = false;
  bool tethered = false;
  bool reserved_b = false;
  bool turret_rotating = false;
  std::int32_t firing_counter = 0;
  std::int32_t infantry_action = -1;
  bool reserved_c = false;
  bool reserved_d = false;
  std::int32_t mission = 0;
  std::int32_t delayed_fire = 0;
  bool upgrade_turret = false;
  bool prism_breaks_support = false;
  // The four relations depend on the target; neutral here, filled per target.
  std::uint8_t container = 0;
  std::uint8_t drain_relation = 0;
  std::uint8_t lift_relation = 0;
  std::uint8_t warp_relation = 255;
  // Spawn slots not regenerating, and launched missiles.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> spawns;
  std::uint8_t contact_kind = 0;
  friend bool operator==(const FirerFacts&, const FirerFacts&) = default;
};

struct FirerTypeFacts {
  std::int32_t burst_stage_a = -1;
  std::int32_t burst_stage_b = -1;
  std::int32_t naval_targeting = 0;
  std::int32_t land_targeting = 0;
  std::int32_t weapon_count = 0;
  std::int32_t burst_stage_default = 8;
  bool natural = false;
  bool pushy = false;
  bool mobile_fire = false;
  bool turret = false;
  bool reserved_e = false;
  bool hunter_seeker = false;
  bool balloon_hover = false;
  bool jumpjet = false;
  bool organic = false;
  bool reserved_f = false;
  bool reserved_g = false;
  bool reserved_h = false;
  bool jumpjet_turn = false;
  bool can_be_occupied = false;
  bool occupants_fire = false;
  bool emp_pulse_cannon = false;
  bool turret_anim_is_voxel = false;
  friend bool operator==(const FirerTypeFacts&, const FirerTypeFacts&) = default;
};

// Neutral for a non-entity target: strength 100, flags false.
struct FireTargetFacts {
  std::int32_t target_strength = 100;
  // 0, 1, or 2 when unset.
  std::uint8_t target_allow_airstrike = 2;
  bool target_drainable = false;
  bool target_berserk_friendly = false;
  bool target_unnatural = false;
  bool target_berserk_immune = false;
  bool target_spawned = false;
  bool target_balloon_hover = false;
  bool target_jumpjet = false;
  bool target_organic = false;
  bool target_simple_deployer = false;
  bool target_non_vehicle = false;
  bool target_1x1_undeployer = false;
  bool target_can_c4 = false;
  std::int32_t target_height = 0;
  std::int32_t target_mission = 0;
  std::int32_t target_health = 0;
  std::int32_t target_parasite_lock = 0;
  std::int32_t target_land_type = 0;
  FireTargetKind target_kind = FireTargetKind::None;
  bool target_has_bomb = false;
  bool target_bomb_fixed = false;
  bool target_in_limbo = false;
  bool target_on_bridge = false;
  bool target_invulnerable = false;
  bool target_drained = false;
  bool target_being_warped_out = false;
  bool target_teleporting = false;
  bool target_in_bunker = false;
  bool target_sinking = false;
  bool target_crashing = false;
  bool target_tethered = false;
  bool target_mission_leaf_flag = false;
  bool reserved_i = false;
  friend bool operator==(const FireTargetFacts&, const FireTargetFacts&) = default;
};

// What one weapon slot holds: the weapon, its projectile and its warhead.
struct WeaponFacts {
  std::int32_t damage = 0;
  std::int32_t ambient_damage = 0;
  std::int32_t burst = 1;
  std::int32_t range = 0;
  std::int32_t no_money_no_talk = 0;
  std::int32_t rot = 0;
  bool aa = false;
  // True without a projectile.
  bool ag = true;
  bool aa_only = false;
  bool has_warhead = false;
  bool mind_control = false;
  bool ivan_bomb = false;
  bool parasite = false;
  bool temporal = false;
  bool is_locomotor = false;
  bool psychedelic = false;
  bool bomb_disarm = false;
  bool airstrike = false;
  bool verses_forbid = false;
  // The Helios airstrike target kinds, one bit per kind (0 infantry, 1 unit,
  // 2 aircraft, 3 building).
  std::uint32_t airstrike_targets = 0xF;
  bool use_fire_particles = false;
  bool use_spark_particles = false;
  bool omni_fire = false;
  bool is_railgun = false;
  bool is_sonic = false;
  bool spawner = false;
  bool decloak_to_fire = true;
  bool fire_while_moving = true;
  bool drain_weapon = false;
  bool fire_in_transport = true;
  bool area_fire = false;
  bool is_mag_beam = false;
  bool dont_need_money = false;
  friend bool operator==(const WeaponFacts&, const WeaponFacts&) = default;
};

struct FireFacts {
  FirerFacts firer;
  FireTargetFacts target;
  FirerTypeFacts type;
  std::int32_t frame = 0;
  std::uint32_t slot = 0;
  bool onyx = false;
  // The rule set's compatibility switch, decided right after the NPatch one.
  bool compatibility = false;
  bool zavido = false;
  bool helios = false;
  FirerKind kind = FirerKind::Unit;
};

// A cell answer: kind 0 none; for the firer's cell kind 1 when the target is
// that very cell; otherwise the cell with its land type and raw flag word.
struct CellAnswer {
  std::uint8_t kind = 0;
  std::int32_t land_type = 0;
  std::uint32_t flags = 0;
};

// The questions the check asks while it runs, for one firer and one target.
// An implementation may cache its answers; it is owned by one caller and
// never shared between threads.
class FireQuery {
 public:
  virtual ~FireQuery() = default;
  virtual bool can_infect() = 0;
  virtual CellAnswer firer_cell() = 0;
  // Airborne below, and at or above, 208 leptons over the ground.
  virtual bool low_flying() = 0;
  virtual bool can_capture() = 0;
  virtual bool high_flying() = 0;
  virtual CellAnswer target_cell() = 0;
  // 2 is the ground layer, and the answer for non-entity targets.
  virtual std::uint8_t target_layer() = 0;
  // 5 is hidden.
  virtual std::uint8_t visual_state() = 0;
  virtual bool deploy_cell_ok() = 0;
  virtual std::int32_t naval_selector() = 0;
  virtual std::int32_t available_money() = 0;
  virtual bool locomotor_moving() = 0;
  // 1 without a weapon in the slot.
  virtual std::int32_t weapon_ammo_cost(std::uint32_t slot) = 0;
  virtual bool target_locomotor_moving() = 0;
  virtual void retain_target_center_cell() = 0;
  virtual bool allied() = 0;
  virtual bool sensor() = 0;
  virtual bool in_range() = 0;
  // The world's own answers: the weapon of a slot, and the 16-bit facing
  // from firer to target (0 without one).
  virtual std::optional<WeaponFacts> slot(std::uint32_t index) = 0;
  virtual std::uint16_t direction() = 0;
  // World states that the facts do not carry: the firer's high flight (the
  // bridge test), the firer's tunnel runtime busy, whether an infantry
  // action's sequence record lets it fire on the move (bit 0 of its first
  // byte), a building operational for its mission, a spawner's firer on a
  // bridge for firing, a fighter type, and the occupants a building holds.
  virtual bool firer_high_flying() = 0;
  virtual bool tunnel_busy() = 0;
  virtual bool action_fires_on_move(std::int32_t action) = 0;
  virtual bool building_operational() = 0;
  virtual bool on_bridge_for_firing() = 0;
  virtual bool firer_is_fighter() = 0;
  virtual std::uint32_t occupant_count() = 0;
};

FireError get_fire_error(const FireFacts& facts, FireQuery& query, bool check_range);
// The tests common to every firer kind; called by get_fire_error.
FireError techno(const FireFacts& facts, FireQuery& query, bool check_range);
// The damage of the weapon the firer would use; negative for a repair weapon.
std::int32_t weapon_value(const FireFacts& facts, FireQuery& query);
// The same rule over a caller's lookup of the damage plus ambient damage of
// a slot (none without a weapon).
template <class Lookup>
std::int32_t weapon_damage_value(std::int32_t weapon_count, bool average, std::uint32_t selected, Lookup&& lookup) {
  if (weapon_count > 0 && !average) return lookup(selected).value_or(0);
  std::int64_t sum = 0;
  std::int32_t present = 0;
  for (std::uint32_t slot = 0; slot < 2; ++slot) {
    if (const std::optional<std::int32_t> value = lookup(slot)) {
      sum += *value;
      ++present;
    }
  }
  return present == 0 ? 0 : static_cast<std::int32_t>(sum / present);
}
bool bridge_cells_between(FireQuery& query);

}  // namespace sim::combat::fire_error
