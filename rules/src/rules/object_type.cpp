/*
 * Turns one INI section into an ObjectType and answers questions about the finished record.
 * ObjectType::from_ini_section runs the read helpers in a fixed order, each filling one group of
 * fields, and ends with assemble, which limits a few of the raw numbers. The helpers share no
 * state beyond the record they fill, but some steps use what an earlier one stored, such as the
 * armour name. The accessors in the second half only read the record, and several of them rely on
 * fields that from_ini_section leaves at their defaults and that the binding steps fill later:
 * weapon names, foundation, Onyx records.
 */
#include "rules/object_type.h"

#include <algorithm>
#include <limits>

#include "rules/ini_value.h"
#include "rules/onyx_switch.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::object_type {

namespace {

constexpr std::string_view kTarget = "rules::object_type";

using ini_parser::IniSection;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;

// Copies the viewed text into a string of its own, so the record does not depend on the storage
// behind the view. An absent value stays absent rather than becoming an empty string.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// An absent list and a present but empty one both come out as an empty vector. A caller that must
// tell them apart has to look at the optional first, as read_owners does for RequiredHouses.
std::vector<std::string> owned_list(const std::optional<std::vector<std::string_view>>& pieces) {
  std::vector<std::string> out;
  if (!pieces) return out;
  out.reserve(pieces->size());
  for (std::string_view piece : *pieces) out.emplace_back(piece);
  return out;
}

// Keeps "key absent" distinct from any text, which read_turret_and_fire needs for its fallback
// from the damaged turret animation to the normal one.
std::optional<std::string> upper_name(const IniSection& section, std::string_view key, std::size_t size) {
  const auto text = section.read_name(key, size);
  if (!text) return std::nullopt;
  return util::ascii::uppercase(*text);
}

// Cells times 256, truncated, then shifted left by 8; present only with the key.
std::optional<std::int32_t> fine_range(const IniSection& section, std::string_view key) {
  // The key is tested first because read_range is given 0 as its default, which alone could not be
  // told from a written 0.
  if (!section.get(key)) return std::nullopt;
  // The shift is done on an unsigned value so that high bits drop off instead of overflowing a
  // signed integer. A read value of 1280 (5 cells) becomes 327680, and -256 becomes -65536 after
  // the cast back.
  const auto leptons = static_cast<std::uint32_t>(section.read_range(key, 0));
  return static_cast<std::int32_t>(leptons << 8);
}

// Matches the text against the names without regard to case. The id is used only to name the
// section in the warning.
TargetZoneScanType read_target_zone_scan_type(std::string_view id, const IniSection& section) {
  static constexpr std::array<std::string_view, 3> kNames = {"same", "any", "inrange"};
  return section.read_string_with(
      "TargetZoneScanType", 2048, TargetZoneScanType::Same, [id](TargetZoneScanType running, std::string_view text) {
        // The position in kNames is cast straight to the enum, so the names must stay in the order
        // of the enumerators' values: "ANY" matches index 1 and yields the enumerator with value
        // 1.
        for (std::size_t i = 0; i < kNames.size(); ++i) {
          if (util::ascii::equals_ignore_case(text, kNames[i])) return static_cast<TargetZoneScanType>(i);
        }
        // An unknown word is reported and the value passed in as `running` is handed back, so a
        // misspelling does not change the setting.
        util::log::warn(kTarget, "[{}] TargetZoneScanType={}: expected same, any or inrange", id, text);
        return running;
      });
}

// Unlike TargetZoneScanType, an unknown word here is ignored without a warning.
VhpScan read_vhp_scan(const IniSection& section) {
  static constexpr std::array<std::string_view, 3> kNames = {"None", "Normal", "Strong"};
  return section.read_string_with("VHPScan", 128, VhpScan::None, [](VhpScan running, std::string_view text) {
    // Only the first comma-separated token counts: "Strong,Normal" is read as Strong. Text that
    // yields no token leaves the running value alone.
    const auto token = ini_value::strtok(text, ",").next();
    if (!token) return running;
    // As above, the index becomes the enum value, so kNames and VhpScan must keep the same order.
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (util::ascii::equals_ignore_case(*token, kNames[i])) return static_cast<VhpScan>(i);
    }
    return running;
  });
}

// Step 1: armour and the building roles.
void read_role(const IniSection& section, ObjectCategory category, ObjectRoleKeys& role) {
  // Only the name is stored here; from_ini_section looks up armor_id from it later.
  role.armor = section.read_string("Armor", "none", 128);
  // The default depends on the category: infantry are organic unless the section says otherwise,
  // everything else is not.
  role.organic = section.read_bool("Organic", category == ObjectCategory::Infantry);
  // For other categories these keys are not read at all, so the flags stay false even if the
  // section sets them. Note that two fields carry other names than their keys: GDIBarracks fills
  // ash_barracks and NODBarracks fills elm_barracks.
  if (category == ObjectCategory::Building) {
    role.hospital = section.read_bool("Hospital", false);
    role.armory = section.read_bool("Armory", false);
    role.ash_barracks = section.read_bool("GDIBarracks", false);
    role.elm_barracks = section.read_bool("NODBarracks", false);
    role.zudo_barracks = section.read_bool("ZudoBarracks", false);
  }
}

// Step 3: the owner lists.
void read_owners(const IniSection& section, bool onyx, ObjectOwnershipKeys& keys) {
  // One size serves all three lists, so they follow the same limit within a load.
  const std::size_t buffer = onyx ? 2048 : 128;
  keys.owner = owned_list(section.read_list("Owner", buffer));
  const auto required = section.read_list("RequiredHouses", buffer);
  keys.required_houses = owned_list(required);
  // owned_list flattens a missing key and an empty list to the same vector, so this flag records
  // the difference while the optional is still at hand.
  keys.required_houses_given_but_empty = required.has_value() && required->empty();
  keys.forbidden_houses = owned_list(section.read_list("ForbiddenHouses", buffer));
}

// Step 4: identity.
void read_identity(const IniSection& section, ObjectType& type) {
  // Both debris counts are stored as written; assemble later limits them and makes the maximum at
  // least the minimum.
  type.max_debris = section.read_int("MaxDebris", 0);
  type.min_debris = section.read_int("MinDebris", 0);
  type.alpha_image = section.read_object_alpha_image("AlphaImage", "");
  type.techno_category = section.read_techno_type_category("Category", -1);
  type.name = owned(section.read_name("Name", 49));
  type.ui_name = owned(section.read_name("UIName", 32));
}

// Step 5: cost, value and threat, with Strength and the burst delays.
void read_cost(const IniSection& section, ObjectCategory category, ObjectType& type) {
  // The order of these keys is the order of the slots in cost_bonuses: slot 4 is
  // DefensesCostBonus, which factor_slot picks for combat buildings. Reordering them would apply
  // the wrong bonus.
  static constexpr std::array<std::string_view, 5> kBonusKeys = {
      "InfantryCostBonus", "UnitsCostBonus", "AircraftCostBonus", "BuildingsCostBonus", "DefensesCostBonus"};
  static constexpr std::array<std::string_view, 4> kBurstKeys = {"BurstDelay0", "BurstDelay1", "BurstDelay2",
                                                                 "BurstDelay3"};
  ObjectOwnershipKeys& keys = type.ownership;
  keys.cost = section.read_int("Cost", 0);
  keys.soylent = section.read_int("Soylent", 0);
  keys.points = section.read_int("Points", 0);
  keys.factory_plant = section.read_bool("FactoryPlant", false);
  for (std::size_t i = 0; i < kBonusKeys.size(); ++i) {
    keys.cost_bonuses[i] = section.read_double_to_float(kBonusKeys[i], kSingleOne);
  }
  // Everything except a building can be trained by default.
  keys.trainable = section.read_bool("Trainable", category != ObjectCategory::Building);
  // Burst delays are read for vehicles only; other categories keep the initial values of the
  // array. A missing key gives -1, which stays distinct from a written delay of 0.
  if (category == ObjectCategory::Vehicle) {
    for (std::size_t i = 0; i < kBurstKeys.size(); ++i) {
      type.combat.burst_delay[i] = section.read_int(kBurstKeys[i], -1);
    }
  }
  if (category == ObjectCategory::Infantry) keys.not_human = section.read_bool("NotHuman", false);
  // Strength belongs to the role group although it is read in this step.
  type.role.strength = section.read_int("Strength", 0);
  keys.dont_score = section.read_bool("DontScore", false);
  keys.nominal = section.read_bool("Nominal", false);
  // All-zero bits are positive zero in IEEE 754, so a missing key means no special threat. The
  // default is given as bits because the field holds the raw pattern of the double.
  keys.special_threat_value = section.read_double_bits("SpecialThreatValue", NativeF64Bits::from_bits(0));
  keys.threat_posed = section.read_int("ThreatPosed", 0);
  keys.leadership_rating = section.read_int("LeadershipRating", 5);
  keys.threat_avoidance_coefficient =
      section.read_double_bits("ThreatAvoidanceCoefficient", NativeF64Bits::from_bits(0));
}

// Step 8: sight, production, computer player and base planning.
void read_production(std::string_view id, const IniSection& section, ObjectCategory category, ObjectType& type) {
  ObjectOwnershipKeys& keys = type.ownership;
  type.combat.sight = section.read_int("Sight", 0);
  keys.build_time_multiplier = section.read_double_to_float("BuildTimeMultiplier", kSingleOne);
  keys.double_owned = section.read_bool("DoubleOwned", false);
  keys.ai_base_planning_side = section.read_int("AIBasePlanningSide", -1);
  keys.ai_build_this = section.read_bool("AIBuildThis", false);
  keys.allowed_to_start_in_multiplayer = section.read_bool("AllowedToStartInMultiplayer", true);
  // A missing limit becomes 2147483647, not 0 or -1, so code that compares counts with it needs no
  // separate case for "no limit given".
  keys.build_limit = section.read_int("BuildLimit", std::numeric_limits<std::int32_t>::max());
  // The read is passed as a callable, which leaves it to the switch function to decide about
  // invoking it. The reads wrapped below work the same way.
  keys.ai_build_limit = onyx_switch::npatch_read(
      [&] { return section.read_int("AIBuildLimit", std::numeric_limits<std::int32_t>::max()); });
  keys.forbid_parallel_ai_queues =
      onyx_switch::helios_read([&] { return section.read_bool("ForbidParallelAIQueues", false); });
  keys.target_zone_scan_type = onyx_switch::helios_read([&] { return read_target_zone_scan_type(id, section); });
  // Other categories keep the field's initial value. For a building, 300 is stored as 44 and -1 as
  // 255; going through an unsigned type keeps the narrowing well defined.
  if (category == ObjectCategory::Building) {
    // Only the low eight bits are kept.
    keys.ai_planning_count = static_cast<std::uint8_t>(
        static_cast<std::uint32_t>(onyx_switch::npatch_read([&] { return section.read_int("AIPlanningCount", 0); })));
  }
  keys.requires_stolen_allied_tech = section.read_bool("RequiresStolenAlliedTech", false);
  keys.requires_stolen_soviet_tech = section.read_bool("RequiresStolenSovietTech", false);
  keys.requires_stolen_third_tech = section.read_bool("RequiresStolenThirdTech", false);
  keys.power = section.read_int("Power", 0);
  keys.pixel_selection_bracket_delta = section.read_int("PixelSelectionBracketDelta", 0);
  // A missing key leaves the default category in place. The result matters beyond the build menu,
  // since factor_slot tests it for Combat.
  if (const auto build_cat = section.read_name("BuildCat", 32)) keys.build_cat = build_category_from_ini(*build_cat);
  keys.adjacent = section.read_int("Adjacent", 3);
  keys.protect_with_wall = section.read_bool("ProtectWithWall", false);
  keys.wants_extra_space = section.read_bool("WantsExtraSpace", false);
  keys.base_normal = section.read_bool("BaseNormal", true);
  keys.eligibile_for_ally_building = section.read_bool("EligibileForAllyBuilding", false);
  keys.crewed = section.read_bool("Crewed", false);
  keys.prevent_attack_move = section.read_bool("PreventAttackMove", false);
}

// Step 10: turret, range and fire.
void read_turret_and_fire(const IniSection& section, bool onyx, ObjectCombatKeys& keys) {
  keys.manual_reload = section.read_bool("ManualReload", false);
  keys.turret_spins = section.read_bool("TurretSpins", false);
  keys.tilt_crash_jumpjet = section.read_bool("TiltCrashJumpjet", false);
  keys.turret = section.read_bool("Turret", false);
  keys.rot = section.read_int("ROT", 0);
  keys.turret_anim = upper_name(section, "TurretAnim", 16);
  keys.turret_anim_damaged = upper_name(section, "TurretAnimDamaged", 16);
  // A type without a damaged animation shows the normal one. With neither key given, both fields
  // stay empty.
  if (!keys.turret_anim_damaged) keys.turret_anim_damaged = upper_name(section, "TurretAnim", 16);
  keys.turret_anim_is_voxel = section.read_bool("TurretAnimIsVoxel", false);
  keys.turret_anim_x = section.read_int("TurretAnimX", 0);
  keys.turret_anim_y = section.read_int("TurretAnimY", 0);
  keys.turret_anim_z_adjust = section.read_int("TurretAnimZAdjust", 0);
  keys.turret_anim_y_sort = section.read_int("TurretAnimYSort", 0);
  keys.barrel_anim_is_voxel = section.read_bool("BarrelAnimIsVoxel", false);
  keys.voxel_barrel_offset_to_pitch_pivot_point = section.read_coord3_fold("VoxelBarrelOffsetToPitchPivotPoint", {});
  keys.voxel_barrel_offset_to_rotate_pivot_point = section.read_coord3_fold("VoxelBarrelOffsetToRotatePivotPoint", {});
  keys.voxel_barrel_offset_to_building_pivot_point =
      section.read_coord3_fold("VoxelBarrelOffsetToBuildingPivotPoint", {});
  // Both ranges stay empty without their key, so readers can tell "not given" from a range of 0.
  keys.guard_range = fine_range(section, "GuardRange");
  keys.air_range_bonus = fine_range(section, "AirRangeBonus");
  keys.opportunity_fire = section.read_bool("OpportunityFire", false);
  keys.can_retaliate = section.read_bool("CanRetaliate", true);
  // NoManualFire, IgnoresFirestorm and KeepAlive are touched only the Onyx way; otherwise their
  // fields keep their initial values whatever the section holds.
  if (onyx) keys.no_manual_fire = section.read_onyx_bool("NoManualFire", false);
  keys.immune_to_abduction = section.read_onyx_bool("ImmuneToAbduction", false);
  if (onyx) keys.ignores_firestorm = section.read_bool("IgnoresFirestorm", false);
  keys.passengers_by_size = section.read_onyx_bool("Passengers.BySize", true);
  keys.saboteur = section.read_onyx_bool("Saboteur", false);
  // Three states are kept here: on, off and not given. The caller of keep_alive() has to handle
  // the empty one.
  if (onyx) keys.keep_alive = section.read_onyx_nullable_bool("KeepAlive", std::nullopt);
  keys.can_approach_target = section.read_bool("CanApproachTarget", true);
  keys.can_recalc_approach_target = section.read_bool("CanRecalcApproachTarget", true);
  keys.can_passive_aquire = section.read_bool("CanPassiveAquire", true);
  keys.spray_attack = section.read_bool("SprayAttack", false);
  keys.distributed_fire = section.read_bool("DistributedFire", false);
  keys.vhp_scan = read_vhp_scan(section);
  keys.explodes = section.read_bool("Explodes", false);
  keys.self_healing = section.read_bool("SelfHealing", false);
  keys.death_weapon_damage_modifier = section.read_double_to_float("DeathWeaponDamageModifier", kSingleOne);
}

// Step 12: ammunition, spawns, slaves and harvesting.
void read_ammunition(std::string_view id, const IniSection& section, ObjectCombatKeys& keys) {
  // For Ammo, InitialAmmo and EmptyReload, -1 stands for a missing key, so a written 0 remains a
  // value of its own.
  keys.ammo = section.read_int("Ammo", -1);
  keys.initial_ammo = section.read_int("InitialAmmo", -1);
  keys.reload = section.read_int("Reload", 0);
  keys.empty_reload = section.read_int("EmptyReload", -1);
  keys.reload_increment = section.read_int("ReloadIncrement", 0);
  keys.damage_reduces_readiness = section.read_bool("DamageReducesReadiness", false);
  keys.readiness_reduction_multiplier =
      section.read_double_to_float("ReadinessReductionMultiplier", NativeF32Bits::from_bits(0));
  // SpawnsNumber and SlavesNumber are raw here; assemble applies their upper limit.
  keys.spawns_number = section.read_int("SpawnsNumber", 0);
  keys.spawn_regen_rate = section.read_int("SpawnRegenRate", 0);
  keys.spawn_reload_rate = section.read_int("SpawnReloadRate", 0);
  keys.missile_spawn = section.read_bool("MissileSpawn", false);
  // The presence of the string doubles as the flag: no_spawn_alt() tests only has_value. For the
  // id "SHIP" the stored name is "SHIPWO"; with the key off or missing nothing is stored.
  if (section.read_bool("NoSpawnAlt", false)) keys.no_spawn_alt = std::string(id) + "WO";
  keys.slaves_number = section.read_int("SlavesNumber", 0);
  keys.slave_regen_rate = section.read_int("SlaveRegenRate", 0);
  keys.slave_reload_rate = section.read_int("SlaveReloadRate", 0);
  keys.slaved = section.read_bool("Slaved", false);
  keys.fearless = section.read_bool("Fearless", false);
  keys.fraidycat = section.read_bool("Fraidycat", false);
  keys.harvest_rate = section.read_int("HarvestRate", 1);
  keys.resource_gatherer = section.read_bool("ResourceGatherer", false);
  keys.resource_destination = section.read_bool("ResourceDestination", false);
  keys.ore_purifier = section.read_bool("OrePurifier", false);
}

// Step 14: immunities and the deploy facing.
void read_immunities(const IniSection& section, ObjectCategory category, ObjectCombatKeys& keys) {
  // Buildings default to immune against both psionic keys, other categories do not; a written
  // value overrides either default.
  const bool building = category == ObjectCategory::Building;
  keys.immune_to_radiation = section.read_bool("ImmuneToRadiation", false);
  keys.damage_self = section.read_bool("DamageSelf", false);
  keys.immune = section.read_bool("Immune", false);
  keys.type_immune = section.read_bool("TypeImmune", false);
  keys.immune_to_psionics = section.read_bool("ImmuneToPsionics", building);
  keys.warpable = section.read_bool("Warpable", true);
  keys.bombable = section.read_bool("Bombable", true);
  keys.bomb_sight = section.read_int("BombSight", 0);
  keys.mind_control_ring_offset = section.read_int("MindControlRingOffset", 140);
  keys.immune_to_psionic_weapons = section.read_bool("ImmuneToPsionicWeapons", building);
  keys.immune_to_poison = section.read_bool("ImmuneToPoison", false);
  keys.powered_unit = section.read_bool("PoweredUnit", false);
  // Eight facings are spread over the 256 steps of a byte, 32 apart: the default 4 gives 128, and
  // 9 is clamped to 7 and gives 224. The clamp must come before the multiplication, because 8 * 32
  // is 256 and would wrap to 0 in the byte.
  keys.deploy_facing = static_cast<std::uint8_t>(std::clamp(section.read_int("DeployFacing", 4), 0, 7) * 32);
}

// Step 19: the clamps of assembly.
void assemble(ObjectType& type) {
  // The minimum has to be settled first, because the next line uses it as the floor of the
  // maximum. With MinDebris=300 and MaxDebris=10, both end at 256; with -5 and 400, they end at 0
  // and 256.
  type.min_debris = std::clamp(type.min_debris, 0, 256);
  type.max_debris = std::max(std::min(type.max_debris, 256), type.min_debris);
  // Only the upper end is limited for spawns and slaves; a negative number passes through
  // unchanged.
  type.combat.spawns_number = std::min(type.combat.spawns_number, kMaxSpawnsOrSlaves);
  type.combat.slaves_number = std::min(type.combat.slaves_number, kMaxSpawnsOrSlaves);
}

bool is_none_name(std::string_view name) {
  return util::ascii::equals_ignore_case(name, "none") || util::ascii::equals_ignore_case(name, "<none>");
}

// Gives nothing both past the end and for an empty slot. The view points into the string held by
// the vector, so it is valid only until that name or the vector is changed.
std::optional<std::string_view> name_at(const std::vector<std::optional<std::string>>& names, std::size_t index) {
  if (index >= names.size() || !names[index]) return std::nullopt;
  return std::string_view(*names[index]);
}

// The radius of the Onyx record: its "RadialIndicatorRadius". The building
// record holds no radius of its own, and the radial indicator asks this
// answer only of non-buildings, so the techno record's radius is the one
// meant.
std::optional<std::int32_t> onyx_radius(const ObjectType& type) {
  return type.techno_combat().presentation.radial_indicator_radius;
}

// The stored low byte read as a signed byte: 200 gives -56.
std::int32_t signed_byte(std::uint8_t value) { return static_cast<std::int8_t>(value); }

std::int32_t gap_radius(const ObjectBuildingServiceKeys& b, bool supercharged) {
  return supercharged ? b.super_gap_radius_in_cells : b.gap_radius_in_cells;
}

}  // namespace

ObjectType ObjectType::from_ini_section(std::string_view id, const IniSection& section, ObjectCategory category) {
  ObjectType type;
  type.id = std::string(id);
  type.category = category;
  // The id serves as the image name until project_image_state replaces it.
  type.image = type.id;

  read_role(section, category, type.role);
  // The switch is asked once and the answer handed to both helpers that need it, so the owner
  // lists and the combat keys are read by the same rule.
  const bool onyx = onyx_switch::onyx_way();
  read_owners(section, onyx, type.ownership);
  type.veteran_abilities = AbilityFlags::read(section, "VeteranAbilities");
  type.elite_abilities = AbilityFlags::read(section, "EliteAbilities");
  read_identity(section, type);
  read_cost(section, category, type);
  // Must come after read_role, which stores the armour name that is looked up here.
  type.role.armor_id = armor::ArmorId{armor::armor_index(type.role.armor)};
  read_production(id, section, category, type);
  read_turret_and_fire(section, onyx, type.combat);
  read_ammunition(id, section, type.combat);
  read_immunities(section, category, type.combat);
  // Ivan is read for infantry only; the field keeps its initial value elsewhere.
  if (category == ObjectCategory::Infantry) type.combat.ivan = section.read_bool("Ivan", false);

  type.movement = ObjectMovementKeys::read(id, section, category);
  type.building_services = ObjectBuildingServiceKeys::read(id, section, category);
  type.transport = ObjectTransportKeys::read(id, section, category);
  type.behaviour = ObjectBehaviourKeys::read(id, section, category);

  // Runs last because it corrects values stored by read_identity and read_ammunition; any later
  // read of those keys would bypass the limits.
  assemble(type);
  return type;
}

std::int32_t ObjectType::power_drain() const {
  // -Power wraps for the least integer, as the retail negation does.
  if (ownership.power >= 0) return 0;
  // Power=-50 drains 50. Subtracting in unsigned arithmetic avoids signed overflow for
  // -2147483648, which comes out as itself, so this one input gives a negative drain.
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ownership.power));
}

bool ObjectType::planned_for_side(std::int32_t side) const {
  // -1 is also the default of the key, so a type that names no side is planned for every side.
  return ownership.ai_base_planning_side == -1 || ownership.ai_base_planning_side == side;
}

std::uint32_t ObjectType::factor_slot() const {
  // Combat buildings leave the building slot for the fifth one, which holds DefensesCostBonus.
  if (category == ObjectCategory::Building && ownership.build_cat == BuildCategory::Combat) return 4;
  return static_cast<std::uint32_t>(category);
}

bool ObjectType::can_toggle_power() const {
  if (!behaviour.toggle_power) return false;
  // Equivalent to power_drain() > 0: the least integer is left out because its negation wraps and
  // is still negative. Types without a drain can be toggled only when they are Powered.
  if (ownership.power < 0 && ownership.power != std::numeric_limits<std::int32_t>::min()) return true;
  return behaviour.powered;
}

// The Onyx building record has no rally key, so only the stock roles draw one.
bool ObjectType::has_rally_line() const {
  const ObjectBuildingServiceKeys& b = building_services;
  return b.factory == kInfantryTypeNumber || b.factory == kUnitTypeNumber || behaviour.unit_repair || b.cloning;
}

std::int32_t ObjectType::onyx_techno_radial_radius(bool has_range, std::int32_t range) const {
  // The test is for presence, not size, so a radius of 0 that was written out wins over the gap
  // generator and the range.
  if (const auto radius = onyx_radius(*this)) return *radius;
  if (building_services.gap_generator) return building_services.gap_radius_in_cells;
  // The range goes from leptons to whole cells, rounding down: 1280 gives 5 and 255 gives 0. The
  // shift applies only to positive values.
  return has_range && range > 0 ? range >> 8 : 0;
}

std::int32_t ObjectType::building_sensor_range(bool supercharged, bool has_range, std::int32_t range, bool onyx,
                                               bool suppress) const {
  // The first source that applies decides, and later ones are not consulted. A gap generator
  // therefore ends the search even when its radius is 0, while a detection radius of 0 lets it go
  // on.
  const ObjectBuildingServiceKeys& b = building_services;
  if (onyx) {
    if (const auto radius = onyx_radius(*this)) return *radius;
    if (b.psychic_detection_radius >= 1) return b.psychic_detection_radius;
    if (b.gap_generator) return gap_radius(b, supercharged);
    if (b.sensor_array) return b.sensors_sight;
  } else {
    if (b.psychic_detection_radius > 0) return b.psychic_detection_radius;
    if (b.gap_generator) return gap_radius(b, supercharged);
    // When suppressed, a sensor array falls through to the cloak generator test, which reads the
    // same radius. A type that is both therefore gets the same answer either way.
    if (b.sensor_array && !suppress) return signed_byte(behaviour.cloak_radius_in_cells);
  }
  if (behaviour.cloak_generator) return signed_byte(behaviour.cloak_radius_in_cells);
  return has_range && range > 0 ? range / 256 : 0;
}

bool ObjectType::allows_airstrike_weapon(bool flag) const {
  // A written "no" counts as an answer too, so the rules below apply only when the key was not
  // given.
  if (behaviour.allow_airstrike) return *behaviour.allow_airstrike;
  if (!flag) return true;
  // From here the flag is set: CanC4 is required, and a resource destination is then refused only
  // if it also gathers resources.
  if (!behaviour.can_c4) return false;
  if (!combat.resource_destination) return true;
  return !combat.resource_gatherer;
}

bool ObjectType::is_battle_bunker() const {
  const ObjectBuildingServiceKeys& b = building_services;
  return b.is_base_defense && b.can_be_occupied && b.can_occupy_fire;
}

// The rule as it stands, though it reads oddly: the record's first field is
// `cloneable`, which is on by default, so a wall takes the coefficient only
// once its Onyx production record turns cloning off. Kept literal because
// build times feed the simulation.
bool ObjectType::wall_build_speed_applies() const {
  return category == ObjectCategory::Building && behaviour.wall && !onyx_production().cloneable;
}

bool ObjectType::is_1x1_with_undeploy() const {
  // Both inputs come from later steps than from_ini_section, so the answer means something only
  // once the rule set has been built. The undeploy test comes first and spares the foundation
  // lookup for most callers.
  return undeploys_into.has_value() &&
         foundation::dimensions(projected.foundation) == std::pair<std::uint16_t, std::uint16_t>{1, 1};
}

bool ObjectType::band_selectable() const {
  // A written MassSelectable=no wins even for a one-cell building that undeploys.
  return bound.building_type_ext.mass_selectable.value_or(is_1x1_with_undeploy());
}

bool ObjectType::can_attack_move() const {
  if (category == ObjectCategory::Aircraft || category == ObjectCategory::Building) return false;
  // The weapon slots start out empty, so a type whose weapons have not been bound yet cannot
  // attack-move.
  if (ownership.prevent_attack_move || weapon_names.empty()) return false;
  const auto first = primary();
  return first && !is_none_name(*first);
}

std::optional<std::string_view> ObjectType::weapon_at(std::size_t index) const { return name_at(weapon_names, index); }

// Elite names live in their own vector and do not fall back to the normal weapon; an empty elite
// slot gives nothing.
std::optional<std::string_view> ObjectType::elite_weapon_at(std::size_t index) const {
  return name_at(elite_weapon_names, index);
}

}  // namespace rules::object_type
