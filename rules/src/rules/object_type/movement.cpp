/*
 * Builds the movement record of one object type from its rules section, and turns two stored
 * angles back into singles. The reader starts from a default record and passes most fields in as
 * the fallback of their own key; the object category decides which keys are read at all and some
 * of the fallbacks. Weight and the angles go through emulated x87 arithmetic, so the order of
 * loads, products and stores decides their low bits. Roll is kept as a double in radians, pitch
 * and weight in 16.16 fixed point.
 */
#include "rules/object_type/movement.h"

#include <bit>

#include "rules/ice_rules.h"
#include "rules/ini_parser.h"
#include "rules/object_type/group_keys.h"
#include "util/du2_launch.h"
#include "util/native_x87/masked.h"

namespace rules::object_type {

namespace {

using locomotor_type::SpeedType;
using util::native_x87::MaskedX87Chop53;
using util::native_x87::NativeF32Bits;
using util::native_x87::X87Chop53;

// One factor in two widths: roll multiplies by the double, pitch by the single. Swapping them
// would change the low bits of the stored angles.
constexpr std::uint64_t kRadiansPerDegree = 0x3F91DF46A2529D39ull;  // 0.017453292519943295
constexpr std::uint32_t kRadiansPerDegreeF32 = 0x3C8EFA35u;

// A single in 16.16 fixed point, rounded to nearest (a NaN gives 0).
std::int32_t fixed_of(NativeF32Bits single) { return ice_rules::fixed_from_f32_bits(single.bits()); }

// Degrees per layer, -1 keeping the running value, as radians in the x87.
double read_roll_angle(const ini_parser::IniSection& section, double fallback) {
  // The fallback and the running value are already radians while a layer's value is in degrees, so
  // -1 must return before the product or the angle would be scaled twice.
  return section.read_double_with("RollAngle", fallback, [](double running, double degrees) {
    if (degrees == -1.0) return running;
    const auto radians = MaskedX87Chop53::mul(MaskedX87Chop53::load_f64(std::bit_cast<std::uint64_t>(degrees)),
                                              MaskedX87Chop53::load_f64(kRadiansPerDegree));
    // Excess bits are cut off, not rounded to nearest.
    return std::bit_cast<double>(MaskedX87Chop53::store_f64_masked_chop(radians));
  });
}

// Degrees per layer, -1 keeping the running value: the single times the
// single pi / 180, stored as a single and then in 16.16.
std::int32_t read_pitch_angle(const ini_parser::IniSection& section, std::int32_t fallback) {
  return section.read_double_with("PitchAngle", fallback, [](std::int32_t running, double degrees) {
    if (degrees == -1.0) return running;
    // Narrowing comes before the product, so precision beyond a single is lost first. For 20
    // degrees the product is about 0.34907, which is 22876 in 16.16.
    const NativeF32Bits single = group_keys::chop_to_single(degrees);
    const auto radians =
        MaskedX87Chop53::mul(MaskedX87Chop53::load_f32(single.bits()), MaskedX87Chop53::load_f32(kRadiansPerDegreeF32));
    return fixed_of(NativeF32Bits::from_bits(MaskedX87Chop53::store_f32_masked_chop(radians)));
  });
}

// An absent key gives no land type; a present one gives whatever the lookup returns for its name.
std::optional<terrain_rules::LandType> read_restricted_land(const ini_parser::IniSection& section) {
  const auto name = section.read_name("MovementRestrictedTo", 128);
  if (!name) return std::nullopt;
  return terrain_rules::land_type_from_name(*name);
}

// An absent key and an unknown name differ: the first gives Normal, the second Invalid. The launch
// mode selects which lookup interprets the name.
locomotor_type::MovementZone read_movement_zone(const ini_parser::IniSection& section) {
  const auto name = section.read_name("MovementZone", 32);
  if (!name) return locomotor_type::MovementZone::Normal;
  const auto zone = util::du2_launch::enabled() ? locomotor_type::movement_zone_from_du2_ini(*name)
                                                : locomotor_type::movement_zone_from_ini(*name);
  return zone.value_or(locomotor_type::MovementZone::Invalid);
}

// The range is checked before the cast: 0 to 7 convert directly, while 8 or more, 255 for
// instance, becomes Invalid.
SpeedType speed_type_of_byte(std::uint8_t byte) { return byte < 8 ? static_cast<SpeedType>(byte) : SpeedType::Invalid; }

}  // namespace

// The id is not used. A key skipped for the given category leaves its field at the record's
// default, even if the section contains it.
ObjectMovementKeys ObjectMovementKeys::read(std::string_view, const ini_parser::IniSection& section,
                                            ObjectCategory category) {
  const bool infantry = category == ObjectCategory::Infantry;
  const bool vehicle = category == ObjectCategory::Vehicle;
  const bool aircraft = category == ObjectCategory::Aircraft;
  const bool building = category == ObjectCategory::Building;
  ObjectMovementKeys m;
  m.speed = section.read_techno_speed("Speed", m.speed);
  m.walk_rate = section.read_int("WalkRate", m.walk_rate);
  m.idle_rate = section.read_int("IdleRate", m.idle_rate);
  // The fallback is a literal 1.0 because the field itself holds 16.16 units: 1.0 becomes 65536
  // and 2.5 becomes 163840.
  m.weight = fixed_of(group_keys::chop_to_single(section.read_double("Weight", 1.0)));
  m.acceleration_factor = section.read_double_bits("AccelerationFactor", m.acceleration_factor);
  m.deacceleration_factor = section.read_double_bits("DeaccelerationFactor", m.deacceleration_factor);
  m.accelerates = section.read_bool("Accelerates", m.accelerates);
  if (vehicle) m.passive = section.read_bool("Passive", m.passive);
  m.is_train = section.read_bool("IsTrain", m.is_train);
  m.slowdown_distance = section.read_int("SlowdownDistance", m.slowdown_distance);
  m.flight_level = section.read_int("FlightLevel", m.flight_level);
  m.is_dropship = section.read_bool("IsDropship", m.is_dropship);
  m.pitch_speed = section.read_double_bits("PitchSpeed", m.pitch_speed);
  // The field stores raw bits, so it is unpacked to a double for the fallback and packed again
  // afterwards.
  m.roll_angle = group_keys::bits_of(read_roll_angle(section, group_keys::double_of(m.roll_angle)));
  m.pitch_angle = read_pitch_angle(section, m.pitch_angle);

  if (const auto clsid = section.read_name("Locomotor", 128)) {
    // A class id that names no known locomotor keeps the default instead of clearing it.
    m.locomotor = locomotor_type::kind_from_clsid(*clsid).value_or(m.locomotor);
  }
  if (vehicle) {
    // SpeedType is not looked up for vehicles here, so their record holds Invalid whatever the
    // section says.
    m.speed_type = SpeedType::Invalid;
  } else {
    // Both fallbacks are below 8, so falling back on them still yields a real speed type.
    const std::uint8_t fallback = aircraft ? 4 : 0;
    m.speed_type = speed_type_of_byte(section.read_speed_type("SpeedType", fallback));
  }
  m.movement_zone = read_movement_zone(section);
  m.movement_restricted_to = read_restricted_land(section);
  // The fallback is the category itself: true for aircraft, false for the rest.
  m.considered_aircraft = section.read_bool("ConsideredAircraft", aircraft);
  m.z_fudge_cliff = section.read_int("ZFudgeCliff", m.z_fudge_cliff);
  m.z_fudge_column = section.read_int("ZFudgeColumn", m.z_fudge_column);
  m.z_fudge_tunnel = section.read_int("ZFudgeTunnel", m.z_fudge_tunnel);
  m.z_fudge_bridge = section.read_int("ZFudgeBridge", m.z_fudge_bridge);
  m.too_big_to_fit_under_bridge = section.read_bool("TooBigToFitUnderBridge", m.too_big_to_fit_under_bridge);
  m.crashable = section.read_bool("Crashable", m.crashable);
  m.teleporter = section.read_bool("Teleporter", m.teleporter);
  // The fallback is reversed here: only aircraft start with false.
  m.move_to_shroud = section.read_bool("MoveToShroud", !aircraft);
  m.hover_attack = section.read_bool("HoverAttack", m.hover_attack);
  m.balloon_hover = section.read_bool("BalloonHover", m.balloon_hover);
  m.target_laser = section.read_bool("TargetLaser", m.target_laser);
  m.is_simple_deployer = section.read_bool("IsSimpleDeployer", m.is_simple_deployer);
  if (building) m.is_limpet_mine = section.read_bool("IsLimpetMine", m.is_limpet_mine);
  if (vehicle) {
    m.is_limpet_drone = section.read_bool("IsLimpetDrone", m.is_limpet_drone);
    m.small_visceroid = section.read_bool("SmallVisceroid", m.small_visceroid);
    m.large_visceroid = section.read_bool("LargeVisceroid", m.large_visceroid);
  }
  // With the switch off the key is ignored and the field keeps its default.
  if (onyx_switch::onyx_way()) m.tiberium_heal = section.read_bool("TiberiumHeal", m.tiberium_heal);
  m.deploy_to_land = section.read_bool("DeployToLand", m.deploy_to_land);
  m.airport_bound = section.read_bool("AirportBound", m.airport_bound);
  m.fighter = section.read_bool("Fighter", m.fighter);
  m.fly_by = section.read_bool("FlyBy", m.fly_by);
  m.fly_back = section.read_bool("FlyBack", m.fly_back);
  m.landable = section.read_bool("Landable", m.landable);
  m.carryall = section.read_bool("Carryall", m.carryall);
  m.jump_jet = section.read_bool("JumpJet", m.jump_jet);
  m.jumpjet_params = jumpjet_params::JumpjetParams::from_ini_section(section);
  // Infantry are crushable unless the key says otherwise; other categories must ask for it.
  m.crushable = section.read_bool("Crushable", infantry);
  m.deployed_crushable = section.read_bool("DeployedCrushable", m.deployed_crushable);
  m.crusher = section.read_bool("Crusher", m.crusher);
  m.tilts_when_crushes = section.read_bool("TiltsWhenCrushes", m.tilts_when_crushes);
  m.omni_crusher = section.read_bool("OmniCrusher", m.omni_crusher);
  m.omni_crush_resistant = section.read_bool("OmniCrushResistant", m.omni_crush_resistant);
  return m;
}

// Narrows the stored radians to a single. Unlike the masked arithmetic above, this load and store
// can each yield no value, and either case returns a default-constructed single.
ObjectMovementKeys::NativeF32Bits ObjectMovementKeys::fly_roll_angle_f32() const {
  const auto loaded = X87Chop53::load_f64(roll_angle.bits());
  if (!loaded) return NativeF32Bits();
  const auto stored = X87Chop53::store_f32(*loaded);
  return stored ? NativeF32Bits::from_bits(*stored) : NativeF32Bits();
}

ObjectMovementKeys::NativeF32Bits ObjectMovementKeys::fly_pitch_angle_radians() const {
  // Zero has an exponent field of 0, so the subtraction below would wrap and produce a meaningless
  // number.
  if (pitch_angle == 0) return NativeF32Bits();
  // The integer rounded to a single, then scaled by 2^-16 exactly (every
  // non-zero value stays at least 2^-16, far from the subnormals).
  const std::uint32_t bits = util::native_x87::i64_to_f32_bits_nearest(pitch_angle);
  // Taking 16 from the exponent field divides by 65536 without rounding. A non-zero integer has a
  // field of at least 127, so at least 111 remains and the sign bit is untouched. For example
  // 65536, bits 0x47800000, becomes 0x3F800000, which is 1.0.
  return NativeF32Bits::from_bits(bits - (16u << 23));
}

}  // namespace rules::object_type
