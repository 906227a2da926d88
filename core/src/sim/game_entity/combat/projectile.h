/*
 * Holds the state of a projectile as plain data, with no flight logic. One record is built from
 * small value types, and their equality operators and fields templates let the same members be
 * compared and shown to a save visitor by name. Types not saved field by field, such as the
 * variants, the id-only targets, the cell pair and the expiry policy, are described by the codec
 * specialisations at the end, whose lists must keep step with the declarations. Saving and hashing
 * are separate paths, so adding a member to fields does not put it in the hash.
 */
#pragma once

// One projectile in flight (a bullet, shell, missile, bomb or invisible
// shot) and its parts. Field order is the saved order; the state-hash form
// is ProjectileStore's (store.h). Positions are leptons (z up), speeds
// leptons per frame, times logic frames; velocities and guidance values are
// doubles held as their stored bits.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "sim/components/timer.h"
#include "sim/intern/intern.h"
#include "util/native_x87.h"
#include "util/save_codec/forms.h"
#include "util/save_codec/native_float_forms.h"

namespace util::state_hasher {
// Declared only, because fold takes it by reference and needs no definition here.
class StateHasher;
}

namespace sim::projectile {

using intern::InternedId;
using util::native_x87::NativeF64Bits;

struct ProjectileCoord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;

  static constexpr ProjectileCoord make(std::int32_t x, std::int32_t y, std::int32_t z) { return {x, y, z}; }
  friend constexpr bool operator==(const ProjectileCoord&, const ProjectileCoord&) = default;

  static constexpr std::string_view kSavedName = "ProjectileCoord";
  // Members are passed as modifiable references, so one body can serve a visitor that reads them
  // and one that fills them in; the other fields templates here work the same way.
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

// A 32-bit integer fits within the 53-bit significand of a double, so from_ints loses nothing even
// at the ends of its range.
struct ProjectileVelocity {
  NativeF64Bits x;
  NativeF64Bits y;
  NativeF64Bits z;

  // Each integer as its exact double.
  static ProjectileVelocity from_ints(std::int32_t dx, std::int32_t dy, std::int32_t dz);
  friend constexpr bool operator==(const ProjectileVelocity&, const ProjectileVelocity&) = default;

  static constexpr std::string_view kSavedName = "ProjectileVelocity";
  template <class V>
  void fields(V& v) {
    v.field("x", x);
    v.field("y", y);
    v.field("z", z);
  }
};

// Empty, because the choice of alternative is the whole information; two values are equal without
// comparing anything, and the save lists it as a unit.
struct StraightTrajectory {
  friend constexpr bool operator==(StraightTrajectory, StraightTrajectory) = default;
};
struct BallisticTrajectory {
  friend constexpr bool operator==(BallisticTrajectory, BallisticTrajectory) = default;
};
// The one trajectory with data. It needs fields because its VariantForm entry is of the struct
// kind, and has no kSavedName because that entry supplies the name.
struct VerticalTrajectory {
  std::int32_t detonation_altitude = 0;
  std::int32_t acceleration = 0;
  std::int32_t max_speed = 0;
  friend constexpr bool operator==(const VerticalTrajectory&, const VerticalTrajectory&) = default;
  template <class V>
  void fields(V& v) {
    v.field("detonation_altitude", detonation_altitude);
    v.field("acceleration", acceleration);
    v.field("max_speed", max_speed);
  }
};
// Variant order is the saved index: Straight, Ballistic, Vertical.
using ProjectileTrajectory = std::variant<StraightTrajectory, BallisticTrajectory, VerticalTrajectory>;

// Present only on homing projectiles.
struct ProjectileGuidance {
  std::int32_t rot = 0;
  NativeF64Bits missile_rot_var;
  std::int32_t course_lock_duration = 0;
  std::int32_t course_frames = 0;
  bool course_locked = false;
  bool very_high = false;
  std::int32_t max_speed = 0;
  std::int32_t acceleration = 0;
  // Frames counted into the closing accumulator; stops at 60.
  std::int32_t closing_frames = 0;
  NativeF64Bits closing_accumulator_bits;

  friend constexpr bool operator==(const ProjectileGuidance&, const ProjectileGuidance&) = default;

  static constexpr std::string_view kSavedName = "ProjectileGuidance";
  template <class V>
  void fields(V& v) {
    v.field("rot", rot);
    v.field("missile_rot_var", missile_rot_var);
    v.field("course_lock_duration", course_lock_duration);
    v.field("course_frames", course_frames);
    v.field("course_locked", course_locked);
    v.field("very_high", very_high);
    v.field("max_speed", max_speed);
    v.field("acceleration", acceleration);
    v.field("closing_frames", closing_frames);
    v.field("closing_accumulator_bits", closing_accumulator_bits);
  }
};

// Each value is a single byte, so nothing outside 0 to 255 can be held and a larger result stored
// back wraps modulo 256.
struct ProjectileVisualState {
  std::uint8_t anim_low = 0;
  std::uint8_t anim_high = 0;
  std::uint8_t anim_rate = 0;
  std::uint8_t runtime_frame = 0;
  std::uint8_t runtime_countdown = 0;

  friend constexpr bool operator==(const ProjectileVisualState&, const ProjectileVisualState&) = default;

  static constexpr std::string_view kSavedName = "ProjectileVisualState";
  template <class V>
  void fields(V& v) {
    v.field("anim_low", anim_low);
    v.field("anim_high", anim_high);
    v.field("anim_rate", anim_rate);
    v.field("runtime_frame", runtime_frame);
    v.field("runtime_countdown", runtime_countdown);
  }
};

// A type of its own rather than a bare integer, because TerrainTarget holds a 64-bit id too; the
// alternative in use tells which kind of object the number names.
struct EntityTarget {
  std::uint64_t id = 0;
  friend constexpr bool operator==(const EntityTarget&, const EntityTarget&) = default;
};
struct CellTarget {
  std::int16_t rx = 0;
  std::int16_t ry = 0;
  friend constexpr bool operator==(const CellTarget&, const CellTarget&) = default;
  template <class V>
  void fields(V& v) {
    v.field("rx", rx);
    v.field("ry", ry);
  }
};
// Not the same as DummyCellTarget: this one aims at nothing, while that one still stands for a
// cell.
struct NoTarget {
  friend constexpr bool operator==(NoTarget, NoTarget) = default;
};
// The shared out-of-map dummy cell.
struct DummyCellTarget {
  friend constexpr bool operator==(DummyCellTarget, DummyCellTarget) = default;
};
struct TerrainTarget {
  std::uint64_t id = 0;
  friend constexpr bool operator==(const TerrainTarget&, const TerrainTarget&) = default;
};
// Variant order is the saved index: Entity, Cell, None, DummyCell, Terrain.
using ProjectileTarget = std::variant<EntityTarget, CellTarget, NoTarget, DummyCellTarget, TerrainTarget>;

// The id an Entity or Terrain target names.
std::optional<std::uint64_t> object_target_id(const ProjectileTarget& target);

// The explicit values double as positions in the EnumForm name list below, so a new policy takes
// the next number and a matching name there.
enum class TargetExpiryPolicy : std::uint8_t { Expire = 0, DetonateAtLastKnown = 1 };

// The elasticity a new record gets: 0.75.
inline constexpr std::uint64_t kDefaultElasticity = 0x3FE8000000000000ull;

struct ProjectileCollisionPolicy {
  bool level = false;
  bool subject_to_walls = false;
  bool native_cell_collision = false;
  bool dropping = false;
  bool subject_to_cliffs = false;
  bool flak_scatter = false;
  bool anti_air = false;
  // Decides the detonation point only while explodes_airburst is absent. With airburst true and
  // explodes_airburst holding false, the answer is false, so test whether the optional is present,
  // not just whether it is true.
  bool airburst = false;
  // When present it replaces airburst for the detonation point.
  std::optional<bool> explodes_airburst;
  bool inaccurate = false;
  bool floater = false;
  // Saved as a plain 64-bit integer.
  std::uint64_t elasticity_bits = kDefaultElasticity;
  bool arcing = false;
  bool subject_to_solid = false;

  friend constexpr bool operator==(const ProjectileCollisionPolicy&, const ProjectileCollisionPolicy&) = default;

  static constexpr std::string_view kSavedName = "ProjectileCollisionPolicy";
  template <class V>
  void fields(V& v) {
    v.field("level", level);
    v.field("subject_to_walls", subject_to_walls);
    v.field("native_cell_collision", native_cell_collision);
    v.field("dropping", dropping);
    v.field("subject_to_cliffs", subject_to_cliffs);
    v.field("flak_scatter", flak_scatter);
    v.field("anti_air", anti_air);
    v.field("airburst", airburst);
    v.field("explodes_airburst", explodes_airburst);
    v.field("inaccurate", inaccurate);
    v.field("floater", floater);
    // The visitor gets an unsigned integer here, not a NativeF64Bits, so changing the member's
    // type would change the saved form. The default has the exponent field 0x3FE, which is 2 to
    // the power -1, and a significand of 1.5, which together make 0.75.
    v.field("elasticity_bits", elasticity_bits);
    v.field("arcing", arcing);
    v.field("subject_to_solid", subject_to_solid);
  }
};

// 256 is a multiplier of one.
inline constexpr std::int32_t kUnitDamageMultiplier = 256;

struct ProjectilePayload {
  std::int32_t base_damage = 0;
  // Not optional, unlike the other ids here, so a payload has no way to say that its warhead is
  // missing.
  InternedId warhead;
  std::optional<InternedId> projectile_type;
  std::optional<InternedId> installed_weapon;
  bool bright = false;
  std::optional<InternedId> source_house;
  // A fixed-point factor in steps of 1/256: 128 stands for a half and 384 for one and a half.
  std::int32_t damage_multiplier = kUnitDamageMultiplier;
  // The flight range left to an extension-limited projectile; not hashed.
  std::optional<std::int32_t> onyx_range;

  friend constexpr bool operator==(const ProjectilePayload&, const ProjectilePayload&) = default;

  static constexpr std::string_view kSavedName = "ProjectilePayload";
  template <class V>
  void fields(V& v) {
    v.field("base_damage", base_damage);
    v.field("warhead", warhead);
    v.field("projectile_type", projectile_type);
    v.field("installed_weapon", installed_weapon);
    v.field("bright", bright);
    v.field("source_house", source_house);
    v.field("damage_multiplier", damage_multiplier);
    // Saved and compared although it is not hashed, so two payloads that differ only here are
    // unequal yet give the same state hash.
    v.field("onyx_range", onyx_range);
  }
};

// The special warhead actions a detonation may carry out.
enum class SpecialDetonationAction : std::uint8_t {
  // Numbering runs from 0 here to 11 for OrdinaryDamage. Inserting an action shifts those after
  // it, and a new one also needs a name from special_detonation_action_name.
  MindControl,
  IvanBomb,
  ElectricAssault,
  Parasite,
  Temporal,
  Locomotor,
  Airstrike,
  DirectRocker,
  BombDisarm,
  MakesDisguise,
  NukeMaker,
  OrdinaryDamage,
};
std::string_view special_detonation_action_name(SpecialDetonationAction action);

// A cell pair (x / 256, y / 256), truncated toward zero.
struct CellPair {
  std::int16_t x = -1;
  std::int16_t y = -1;
  friend constexpr bool operator==(const CellPair&, const CellPair&) = default;
  // Truncation makes cell 0 twice as wide as the others: x = 300 gives 1, but 255, 0 and -255 all
  // give 0, and -256 is the first to give -1. An arithmetic shift by 8 would turn -100 into -1
  // instead, so the two are not interchangeable.
  static CellPair of(const ProjectileCoord& at);
};

// A new member has to be considered in three places: fields for the save, the hand-declared
// operator==, and fold if it belongs in the state hash. None of them follows from the declaration
// alone.
struct Projectile {
  std::uint64_t id = 0;
  std::uint32_t native_unique_id = 0;
  // The firer's entity id; 0 for none.
  std::uint64_t source_id = 0;
  ProjectileCoord position;
  ProjectileCoord launch_origin;
  ProjectileCoord launch_target;
  // (-1, -1) until placed.
  CellPair previous_cell;
  // The explicit NoTarget matters: a variant left to its default holds its first alternative,
  // which would be an EntityTarget with id 0.
  ProjectileTarget target = NoTarget{};
  // The point the flight steers to.
  ProjectileCoord last_target_position;
  ProjectilePayload payload;
  std::uint16_t speed_leptons_per_frame = 0;
  // Signed components as doubles, kept apart from the unsigned whole-number speed above; writing
  // one does not update the other.
  ProjectileVelocity velocity;
  ProjectileTrajectory trajectory = StraightTrajectory{};
  std::optional<ProjectileGuidance> guidance;
  ProjectileVisualState visual;
  // The proximity fuse works only once this has run out.
  timer::CdTimer arm_timer = timer::CdTimer::started(0, 0);
  // Absent and 0 are different states: no countdown is held at all, or one is held with no frames
  // left.
  std::optional<std::uint16_t> fuse_frames_remaining;
  bool ranged_fuse = false;
  ProjectileCoord proximity_reference;
  std::int32_t last_distance_half = 0;
  bool tracks_target = false;
  TargetExpiryPolicy target_expiry = TargetExpiryPolicy::DetonateAtLastKnown;
  ProjectileCollisionPolicy collision;
  bool on_bridge = false;
  std::optional<InternedId> firer_house;
  std::optional<InternedId> helios_firer_house;
  // Saved as an id, whereas fold takes the name as text because it has no interner to look it up.
  // The caller must therefore pass the name that belongs to this id.
  std::optional<InternedId> onyx_nuke_sw;
  // Frozen until the awaited animation is gone.
  bool awaiting_anim = false;
  // Held apart from awaiting_anim, so the flag and the id have to be set and cleared together by
  // whoever changes them.
  std::optional<std::uint64_t> awaited_anim;
  // Listed among the logic objects; neither saved nor hashed.
  bool in_logic_vector = false;

  // Equal in every saved field (in_logic_vector is runtime only).
  friend bool operator==(const Projectile& a, const Projectile& b);

  // The state-hash form of one record (after its key), interner-free: the
  // nuke superweapon's name is given by the caller.
  void fold(util::state_hasher::StateHasher& hasher, std::string_view nuke_sw_name) const;

  static constexpr std::string_view kSavedName = "Projectile";
  template <class V>
  void fields(V& v) {
    v.field("id", id);
    v.field("native_unique_id", native_unique_id);
    v.field("source_id", source_id);
    v.field("position", position);
    v.field("launch_origin", launch_origin);
    v.field("launch_target", launch_target);
    v.field("previous_cell", previous_cell);
    v.field("target", target);
    v.field("last_target_position", last_target_position);
    v.field("payload", payload);
    v.field("speed_leptons_per_frame", speed_leptons_per_frame);
    v.field("velocity", velocity);
    v.field("trajectory", trajectory);
    v.field("guidance", guidance);
    v.field("visual", visual);
    v.field("arm_timer", arm_timer);
    v.field("fuse_frames_remaining", fuse_frames_remaining);
    v.field("ranged_fuse", ranged_fuse);
    v.field("proximity_reference", proximity_reference);
    v.field("last_distance_half", last_distance_half);
    v.field("tracks_target", tracks_target);
    v.field("target_expiry", target_expiry);
    v.field("collision", collision);
    v.field("on_bridge", on_bridge);
    v.field("firer_house", firer_house);
    v.field("helios_firer_house", helios_firer_house);
    v.field("onyx_nuke_sw", onyx_nuke_sw);
    v.field("awaiting_anim", awaiting_anim);
    // The last saved member. in_logic_vector is not passed, so a record newly built and then
    // filled from a save still has it false, whatever it was when saved.
    v.field("awaited_anim", awaited_anim);
  }
};

}  // namespace sim::projectile

// CellPair has no fields template; it goes through a plain pair, x first, so the save carries two
// 16-bit numbers without member names.
template <>
struct util::save_codec::ProxyForm<sim::projectile::CellPair> {
  using Proxy = std::pair<std::int16_t, std::int16_t>;
  static Proxy to_proxy(const sim::projectile::CellPair& c) { return {c.x, c.y}; }
  static void from_proxy(sim::projectile::CellPair& c, Proxy&& p) { c = {p.first, p.second}; }
};

// Entry i describes alternative i of the std::variant, so the two lists must change together. The
// kind follows the type's content: Unit for the empty ones, Struct for the one with fields.
template <>
struct util::save_codec::VariantForm<sim::projectile::ProjectileTrajectory> {
  static constexpr std::string_view kName = "ProjectileTrajectory";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Straight", VariantKind::Unit}, {"Ballistic", VariantKind::Unit}, {"Vertical", VariantKind::Struct}}};
};

// Passes the bare id in and out, so the save holds the number itself with no field name around it.
template <>
struct util::save_codec::NewtypeForm<sim::projectile::EntityTarget> {
  static constexpr std::string_view kName = "EntityTarget";
  using Inner = std::uint64_t;
  static Inner get(const sim::projectile::EntityTarget& v) { return v.id; }
  static void set(sim::projectile::EntityTarget& v, Inner inner) { v.id = inner; }
};

template <>
struct util::save_codec::NewtypeForm<sim::projectile::TerrainTarget> {
  static constexpr std::string_view kName = "TerrainTarget";
  using Inner = std::uint64_t;
  static Inner get(const sim::projectile::TerrainTarget& v) { return v.id; }
  static void set(sim::projectile::TerrainTarget& v, Inner inner) { v.id = inner; }
};

// The names here are the saved ones and differ from the C++ types, as None does for NoTarget.
// Entity and Terrain are newtypes and rely on the two specialisations above.
template <>
struct util::save_codec::VariantForm<sim::projectile::ProjectileTarget> {
  static constexpr std::string_view kName = "ProjectileTarget";
  static constexpr std::array<VariantInfo, 5> kVariants = {{{"Entity", VariantKind::Newtype},
                                                            {"Cell", VariantKind::Struct},
                                                            {"None", VariantKind::Unit},
                                                            {"DummyCell", VariantKind::Unit},
                                                            {"Terrain", VariantKind::Newtype}}};
};

// The array index is the enumerator's value: 0 gives Expire and 1 gives DetonateAtLastKnown.
template <>
struct util::save_codec::EnumForm<sim::projectile::TargetExpiryPolicy> {
  static constexpr std::string_view kName = "TargetExpiryPolicy";
  static constexpr std::array<std::string_view, 2> kVariants = {"Expire", "DetonateAtLastKnown"};
};
